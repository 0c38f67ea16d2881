// tessivar_vst3_presets BUNDLE OUTDIR: the factory programs as VST3 preset files, one
// "NAME.vstpreset" per program of the bundle's factory bank, each holding the processor's
// state after that program was loaded as a factory preset (the VST3 preset file format:
// the class id and a component state chunk).
#include <cstdio>
#include <filesystem>
#include <string>

#include "factory/FactoryPrograms.h"
#include "public.sdk/source/vst/vstpresetfile.h"
#include "vst3/BundleFolder.h"
#include "vst3/Ids.h"
#include "vst3/TessivarProcessor.h"

namespace {

using namespace Steinberg;

// A file name of the program name: characters no file name may hold become '_'.
std::string file_name_of(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (std::string_view("\\*?/:<>|\"").find(c) != std::string_view::npos) c = '_';
    return out + ".vstpreset";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tessivar_vst3_presets BUNDLE OUTDIR\n");
        return 2;
    }
    const std::string bundle = argv[1];
    const std::filesystem::path out = argv[2];
    tsv::vst3::BundleFolder::set_module_path(bundle + "/Contents/x86_64-linux/tessivar.so");
    std::error_code error;
    std::filesystem::create_directories(out, error);
    const auto& programs = tsv::factory::FactoryPrograms::all();
    for (std::size_t i = 0; i < programs.size(); ++i) {
        IPtr<tsv::vst3::TessivarProcessor> processor = owned(new tsv::vst3::TessivarProcessor);
        if (processor->initialize(nullptr) != kResultOk) {
            std::fprintf(stderr, "tessivar_vst3_presets: the processor does not start\n");
            return 1;
        }
        processor->request_factory_preset(static_cast<int>(i));
        processor->finish_jobs();
        const std::string text = processor->last_job_text();
        if (text.rfind("Loaded", 0) != 0) {
            std::fprintf(stderr, "tessivar_vst3_presets: %s\n", text.c_str());
            return 1;
        }
        const std::string path = (out / file_name_of(programs[i].name)).string();
        IBStream* stream = Vst::FileStream::open(path.c_str(), "wb");
        const bool saved = stream && Vst::PresetFile::savePreset(stream, tsv::vst3::kProcessorUid,
                                                                 static_cast<Vst::IComponent*>(processor.get()));
        if (stream) stream->release();
        processor->terminate();
        if (!saved) {
            std::fprintf(stderr, "tessivar_vst3_presets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
