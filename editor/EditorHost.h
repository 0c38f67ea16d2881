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
    // A user's gesture on a parameter starts or ends (a drag, a wheel step, a typed
    // value): hosts that record automation take the changes between as one touch.
    virtual void beginGesture(int index) = 0;
    virtual void endGesture(int index) = 0;
    // Loads a PNG file into a channel (0 left, 1 right).
    virtual void loadBitmap(int channel, const std::string& path) = 0;
    // Runs a bitmap operation by its code.
    virtual void runBitmapOperation(int channel, int code) = 0;
    // Writes a channel's bitmap to a PNG file.
    virtual void saveBitmap(int channel, const std::string& path) = 0;
    virtual void exportBank(const std::string& path) = 0;
    virtual void importBank(const std::string& path) = 0;
    // Asks for both bitmaps (and what else the plug-in tells a new editor) to be sent.
    virtual void requestBitmaps() = 0;
    // Program slots 0 ... 15: switch to one, rename one, store the live sound into one.
    virtual void selectProgram(int slot) = 0;
    virtual void renameProgram(int slot, const std::string& name) = 0;
    virtual void storeProgram(int slot) = 0;
    // Makes factory preset number index (its position in the factory bank) the live
    // sound; the program slots stay.
    virtual void loadFactoryPreset(int index) = 0;
};

}  // namespace tsv::editor
