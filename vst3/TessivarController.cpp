/*
 * Gives the host the effect's normalized parameters, its program list and, if a view maker is set,
 * an editor view. The processor's side comes in through setComponentState and through the messages
 * that reach notify. Values then go to setParamNormalized and names to show_names, which update
 * the objects the host sees first and the open view, through link_, afterwards. In the other
 * direction request and setProgramName send messages to the processor. The names are held twice,
 * in the program list and in the program parameter's strings, and must change together. initialize
 * creates both and so comes first.
 */
#include "vst3/TessivarController.h"

#include <cstring>

#include "engine/EffectTessivar.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "vst3/ControllerParameter.h"
#include "vst3/SessionState.h"
#include "vst3/Utf16Text.h"

namespace tsv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr char kControllerMagic[4] = {'T', 'S', 'V', 'C'};

// The limit is tested before each append, so bytes never grows past it, and false means only that.
// A failed read counts as the end, and the caller judges what came.
bool read_all(IBStream* stream, std::string& bytes, std::size_t limit) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        int32 got = 0;
        if (stream->read(buffer, sizeof buffer, &got) != kResultOk || got <= 0) return true;
        if (bytes.size() + std::size_t(got) > limit) return false;
        bytes.append(buffer, std::size_t(got));
        if (got < static_cast<int32>(sizeof buffer)) return true;
    }
}

}  // namespace

namespace {
TessivarController::ViewMaker view_maker = nullptr;
}  // namespace

void TessivarController::set_view_maker(ViewMaker maker) { view_maker = maker; }

IPlugView* PLUGIN_API TessivarController::createView(FIDString name) {
    if (!view_maker || !name || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return view_maker(*this);
}

// The view gets the value read back from the parameter, not the argument, so it shows what was
// really stored. An id the base class refuses is not passed on.
tresult PLUGIN_API TessivarController::setParamNormalized(ParamID tag, ParamValue value) {
    const tresult result = EditControllerEx1::setParamNormalized(tag, value);
    if (result == kResultOk && link_) link_->parameter_changed(tag, getParamNormalized(tag));
    return result;
}

tresult PLUGIN_API TessivarController::notify(IMessage* message) {
    if (!message || !message->getMessageID()) return kInvalidArgument;
    if (std::strcmp(message->getMessageID(), message::kProgramNames) == 0) {
        // The processor's names after an import, a rename or a store: the host's list shows them too.
        const void* data = nullptr;
        uint32 size = 0;
        IAttributeList* attributes = message->getAttributes();
        if (!attributes || attributes->getBinary("names", data, size) != kResultOk || !data) return kInvalidArgument;
        std::array<std::string, kProgramCount> names;
        const char* at = static_cast<const char*>(data);
        const char* end = at + size;
        // Cuts the data at its NULs: "A\0B\0" gives A, B and fourteen empty names, which
        // show_names then writes like the others. A last name without a NUL runs to the end of the
        // data.
        for (auto& name : names) {
            if (at >= end) break;
            const char* stop = static_cast<const char*>(std::memchr(at, '\0', std::size_t(end - at)));
            name.assign(at, stop ? stop : end);
            at = stop ? stop + 1 : end;
        }
        show_names(names);
        return kResultOk;
    }
    // Program names are handled above even with a view open, because the host's list needs them;
    // show_names tells the view.
    if (link_) {
        link_->processor_message(*message);
        return kResultOk;
    }
    return EditControllerEx1::notify(message);
}

std::vector<std::string> TessivarController::program_names() {
    std::vector<std::string> names;
    ProgramList* list = getProgramList(kProgramListId);
    for (int32 i = 0; i < kProgramCount; ++i) {
        String128 name{};
        if (list) list->getProgramName(i, name);
        names.push_back(Utf16Text::utf8(name));
    }
    return names;
}

tresult TessivarController::request(const char* id, std::initializer_list<std::pair<const char*, std::int64_t>> ints,
                                    const char* text_key, const std::string& text) {
    IMessage* message = allocateMessage();
    if (!message) return kResultFalse;
    message->setMessageID(id);
    for (const auto& [key, value] : ints) message->getAttributes()->setInt(key, value);
    if (text_key) message->getAttributes()->setBinary(text_key, text.data(), static_cast<uint32>(text.size()));
    const tresult result = sendMessage(message);
    message->release();
    return result;
}

// FUnknown is reachable through more than one base of the class, so the cast names IEditController
// to choose one.
FUnknown* TessivarController::create(void*) { return static_cast<IEditController*>(new TessivarController); }

tresult PLUGIN_API TessivarController::initialize(FUnknown* context) {
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk) return result;
    addUnit(new Unit(STR16("Root"), kRootUnitId, kNoParentUnitId, kProgramListId));
    for (std::uint32_t i = 0; i < kParameterCount; ++i) parameters.addParameter(new ControllerParameter(i));

    // A new instance's slots are all the default program.
    const vx::EffectTessivar::Program fresh;
    String128 name{};
    Utf16Text::copy(fresh.name, name, 128);
    auto* list = new ProgramList(STR16("Programs"), kProgramListId, kRootUnitId);
    auto* program = new StringListParameter(STR16("Program"), kProgramParameterId, nullptr,
                                            ParameterInfo::kCanAutomate | ParameterInfo::kIsList |
                                                ParameterInfo::kIsProgramChange,
                                            kRootUnitId);
    // Both get their names in the same order, so slot i is entry i in each. Sixteen strings make
    // 15 steps, which is why slot 5 has the normalized value 5/15.
    for (int32 i = 0; i < kProgramCount; ++i) {
        list->addProgram(name);
        program->appendString(name);
    }
    addProgramList(list);
    parameters.addParameter(program);
    return kResultOk;
}

void TessivarController::show_names(const std::array<std::string, kProgramCount>& names) {
    ProgramList* list = getProgramList(kProgramListId);
    auto* program = FCast<StringListParameter>(getParameterObject(kProgramParameterId));
    for (int32 i = 0; i < kProgramCount; ++i) {
        String128 name{};
        Utf16Text::copy(names[std::size_t(i)], name, 128);
        if (list) list->setProgramName(i, name);
        if (program) program->replaceString(i, name);
    }
    // Told only when all the names are in place, since the host may read the list back at once.
    notifyProgramListChange(kProgramListId);
    if (link_) link_->program_names_changed(program_names());
}

tresult PLUGIN_API TessivarController::setComponentState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    std::string bytes;
    SessionState state;
    std::string error;
    if (!read_all(stream, bytes, SessionState::kMaxSize) || !SessionState::decode(bytes, state, error))
        return kResultFalse;
    // The state holds plain values, so each parameter converts its own to the normalized form.
    // What the state lacks leaves its values alone.
    if (state.parameters) {
        for (std::uint32_t i = 0; i < kParameterCount; ++i)
            if (Parameter* p = getParameterObject(i)) setParamNormalized(i, p->toNormalized((*state.parameters)[i]));
    }
    if (state.names) show_names(*state.names);
    // Slots 0 to 15 spread over 0 to 1: slot 3 becomes 3/15 = 0.2.
    if (state.program) setParamNormalized(kProgramParameterId, double(*state.program) / (kProgramCount - 1));
    return kResultOk;
}

tresult PLUGIN_API TessivarController::setState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    std::string bytes;
    if (!read_all(stream, bytes, 1024)) return kResultFalse;
    if (bytes.empty()) return kResultOk;  // a host's empty stream: nothing to restore
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kControllerMagic, 4) != 0) return kResultFalse;
    std::uint32_t version = 0;
    // The cast to unsigned char keeps a byte such as 0x80 from being sign-extended, which would
    // set all the higher bits. Bytes 1, 0, 0, 0 give version 1.
    for (int i = 0; i < 4; ++i) version |= std::uint32_t(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    return version >= 1 && version <= kStateVersion ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TessivarController::getState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    char bytes[8];
    std::memcpy(bytes, kControllerMagic, 4);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((kStateVersion >> (8 * i)) & 0xFF);
    int32 written = 0;
    return stream->write(bytes, sizeof bytes, &written) == kResultOk && written == sizeof bytes ? kResultOk
                                                                                              : kResultFalse;
}

// Changes the list, the parameter's strings and the view here, then sends the name to the
// processor as UTF-8, because the names it keeps are the ones saved with the state. The checks
// come first, so a foreign list or a slot outside 0 to 15 changes nothing.
tresult TessivarController::setProgramName(ProgramListID listId, int32 programIndex, const String128 name) {
    if (listId != kProgramListId || programIndex < 0 || programIndex >= kProgramCount) return kInvalidArgument;
    const tresult result = EditControllerEx1::setProgramName(listId, programIndex, name);
    if (result != kResultOk) return result;
    if (auto* program = FCast<StringListParameter>(getParameterObject(kProgramParameterId)))
        program->replaceString(programIndex, name);
    if (link_) link_->program_names_changed(program_names());
    if (IMessage* message = allocateMessage()) {
        message->setMessageID(message::kRenameProgram);
        const std::string text = Utf16Text::utf8(name);
        message->getAttributes()->setInt("index", programIndex);
        message->getAttributes()->setBinary("name", text.data(), static_cast<uint32>(text.size()));
        sendMessage(message);
        message->release();
    }
    return kResultOk;
}

}  // namespace tsv::vst3
