#pragma once
// What the editor asks of the plug-in it edits. The LV2 UI carries these requests
// over the plug-in's control ports and its atom input; a test records them.
#include <string>

namespace tsv::editor {

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // A parameter's new value (control ports 0 to 54).
    virtual void writeParameter(int index, float value) = 0;
    // Loads a PNG file into a channel (0 left, 1 right).
    virtual void loadBitmap(int channel, const std::string& path) = 0;
    // Runs a bitmap operation by its code.
    virtual void runBitmapOperation(int channel, int code) = 0;
    // Writes a channel's bitmap to a PNG file.
    virtual void saveBitmap(int channel, const std::string& path) = 0;
    virtual void exportBank(const std::string& path) = 0;
    virtual void importBank(const std::string& path) = 0;
    // Asks for both bitmaps to be sent.
    virtual void requestBitmaps() = 0;
};

}  // namespace tsv::editor
