/*
 * Answers each editor request by appending to a list and doing nothing else, so a test drives the
 * editor and then compares the lists with literals. Parameter writes keep their index and float,
 * and the other requests become one line of text, a word followed by any arguments, such as "load
 * 1 a.png".
 */
#pragma once
// An EditorHost that writes down every request.
#include <string>
#include <vector>

#include "editor/EditorHost.h"

namespace tsv::editor::test {

class RecordingHost : public EditorHost {
public:
    struct Write {
        int index;
        float value;
    };
    void writeParameter(int index, float value) override { writes.push_back(Write{index, value}); }
    void loadBitmap(int channel, const std::string& path) override { requests.push_back("load " + std::to_string(channel) + " " + path); }
    void runBitmapOperation(int channel, int code) override {
        requests.push_back("op " + std::to_string(channel) + " " + std::to_string(code));
    }
    void saveBitmap(int channel, const std::string& path) override { requests.push_back("save " + std::to_string(channel) + " " + path); }
    void exportBank(const std::string& path) override { requests.push_back("export " + path); }
    void importBank(const std::string& path) override { requests.push_back("import " + path); }
    void requestBitmaps() override { requests.push_back("get"); }
    void beginGesture(int index) override { requests.push_back("begin " + std::to_string(index)); }
    void endGesture(int index) override { requests.push_back("end " + std::to_string(index)); }
    void selectProgram(int slot) override { requests.push_back("program " + std::to_string(slot)); }
    void renameProgram(int slot, const std::string& name) override {
        requests.push_back("rename " + std::to_string(slot) + " " + name);
    }
    void storeProgram(int slot) override { requests.push_back("store " + std::to_string(slot)); }
    void loadFactoryPreset(int index) override { requests.push_back("factory " + std::to_string(index)); }

    // Order holds within each list only: writes made between "begin 4" and "end 4" leave nothing
    // in requests to show it. Neither list is cleared here, so a test that wants only its latest
    // step clears them first.
    std::vector<Write> writes;
    std::vector<std::string> requests;
};

}  // namespace tsv::editor::test
