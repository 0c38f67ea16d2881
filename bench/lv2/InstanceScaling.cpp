// Many instances of one LV2 plug-in in one process, as a host with a large session runs
// them: every period, each instance's run() in turn on its own buffers. Prints, for each
// instance count, the processing time per instance and frame (the quietest of several
// rounds), its ratio to the time of one instance, and the resident memory each instance
// adds.
//
// Usage: tsv_lv2_instances URI [options] [symbol=value ...]
//   --counts 1,16,64,128   instance counts (default)
//   --period N             frames per run() call (default 256)
//   --seconds S            audio per instance and round (default 2)
//   --rounds N             rounds per count, the quietest counts (default 5)
//   --rate HZ              sample rate (default 48000)
//   symbol=value           a control port's value instead of its default
// The plug-ins are found on LV2_PATH as lilv finds them. Output: one line per count,
//   instances N ns_per_instance_frame T ratio R rss_per_instance_kib M

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The URID map every instance shares.
class UridMap {
public:
    // Ids are handed out in order of first request, starting at 1 because LV2 reserves 0 for a
    // failed mapping. Entries are never removed, so the size plus one is always an unused id, and
    // a repeated URI gets its earlier id back.
    LV2_URID map(const char* uri) {
        auto it = ids_.find(uri);
        if (it != ids_.end()) return it->second;
        const LV2_URID id = static_cast<LV2_URID>(ids_.size() + 1);
        ids_.emplace(uri, id);
        return id;
    }
    // LV2 takes a plain function pointer, so the object travels in the handle, which main() sets
    // to the address of its UridMap.
    static LV2_URID callback(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    }

private:
    std::map<std::string, LV2_URID> ids_;
};

// Resident memory of this process in KiB (VmRSS).
long residentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is six characters long. strtol skips the padding after it and stops at the
        // unit, so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    // Reached when the file cannot be read or has no such line; main() then prints -1 as the
    // memory figure instead of a difference.
    return -1;
}

struct Options {
    std::string uri;
    std::vector<int> counts{1, 16, 64, 128};
    // Also the length of every audio buffer, so run() must not be asked for more frames than this.
    int period = 256;
    double seconds = 2.0;
    int rounds = 5;
    double rate = 48000.0;
    // Keyed by port symbol. Instance looks up only the symbols of the plug-in's control ports, so
    // an entry that matches none of them has no effect.
    std::map<std::string, float> controls;
};

// One instance with its own buffers for every port.
class Instance {
public:
    // Instantiates the plug-in, connects its audio, control and atom ports to storage owned by
    // this object, then activates it. If instantiation fails, the object stays empty: ok() returns
    // false and the destructor has nothing to release.
    Instance(const LilvPlugin* plugin, LilvWorld* world, const Options& options, const LV2_Feature* const* features,
             LV2_URID sequenceType, LV2_URID chunkType)
        : instance_(lilv_plugin_instantiate(plugin, options.rate, features)) {
        if (!instance_) return;
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Sized once, before any port is connected, because the plug-in keeps the addresses of
        // single elements; growing the vector later would leave those pointers dangling.
        controls_.assign(ports, 0.0f);
        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        // The seed depends only on the port count, so all instances of a plug-in get the same
        // input noise and do comparable work.
        std::mt19937 rng(static_cast<unsigned>(ports));
        std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
        for (std::uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool in = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, audio)) {
                // Growing the outer vector moves the inner vectors but not their heap storage, so
                // the addresses given to ports connected earlier stay valid. The same holds for
                // atoms_.
                audio_.emplace_back(static_cast<std::size_t>(options.period), 0.0f);
                std::vector<float>& buffer = audio_.back();
                if (in)
                    for (float& x : buffer) x = noise(rng);
                lilv_instance_connect_port(instance_, p, buffer.data());
            } else if (lilv_port_is_a(plugin, port, control)) {
                const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                auto given = options.controls.find(symbol);
                // A value from the command line wins over the port's default. lilv reports a
                // missing default as NaN, which is replaced by 0 so that it cannot reach the
                // plug-in.
                controls_[p] = given != options.controls.end() ? given->second
                                                               : (std::isnan(defaults[p]) ? 0.0f : defaults[p]);
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            } else if (lilv_port_is_a(plugin, port, atom)) {
                // 8192 bytes, held as 1024 64-bit words because LV2 atoms need 8-byte alignment.
                atoms_.emplace_back(8192 / sizeof(std::uint64_t), 0);
                auto* header = reinterpret_cast<LV2_Atom_Sequence*>(atoms_.back().data());
                if (in) {
                    header->atom.type = sequenceType;
                    // A sequence whose size covers just its body header holds no events, so the
                    // plug-in sees an empty but valid input.
                    header->atom.size = sizeof(LV2_Atom_Sequence_Body);
                    inputSequences_.push_back(header);
                } else {
                    outputSequences_.push_back(header);
                }
                lilv_instance_connect_port(instance_, p, header);
            } else {
                lilv_instance_connect_port(instance_, p, nullptr);
            }
        }
        chunkType_ = chunkType;
        sequenceType_ = sequenceType;
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(atom);
        lilv_node_free(input);
        lilv_instance_activate(instance_);
    }
    ~Instance() {
        if (!instance_) return;
        // LV2 requires an activated instance to be deactivated before it is freed.
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    // The plug-in holds raw pointers into this object's buffers and the destructor frees the
    // instance, so a copy would share both. Deleting the copies also rules out implicit moves,
    // which is why main() keeps instances behind unique_ptr.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool ok() const { return instance_ != nullptr; }

    // Resets the atom headers before every call. An output port's header tells the plug-in how
    // much room it has, and the plug-in overwrites it with what it wrote; without the reset, the
    // next call would take that smaller size for its capacity.
    void run(std::uint32_t frames) {
        for (LV2_Atom_Sequence* s : inputSequences_) {
            s->atom.type = sequenceType_;
            s->atom.size = sizeof(LV2_Atom_Sequence_Body);
        }
        for (LV2_Atom_Sequence* s : outputSequences_) {
            s->atom.type = chunkType_;
            // The size of an atom excludes its own 8-byte header, so 8184 of the 8192 bytes are on
            // offer.
            s->atom.size = 8192 - sizeof(LV2_Atom);
        }
        lilv_instance_run(instance_, frames);
    }

private:
    LilvInstance* instance_;
    std::vector<float> controls_;
    std::vector<std::vector<float>> audio_;
    std::vector<std::vector<std::uint64_t>> atoms_;
    std::vector<LV2_Atom_Sequence*> inputSequences_;
    std::vector<LV2_Atom_Sequence*> outputSequences_;
    LV2_URID chunkType_ = 0;
    LV2_URID sequenceType_ = 0;
};

// Fills the options from the command line and returns false for anything unknown, incomplete or
// out of range. The first argument is always taken as the URI.
bool parse(int argc, char** argv, Options& o) {
    if (argc < 2) return false;
    o.uri = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop index as it returns the value, so the value is not parsed again as an
        // option; returns null when the option is the last argument.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--counts") {
            const char* v = next();
            if (!v) return false;
            o.counts.clear();
            std::stringstream list(v);
            std::string item;
            while (std::getline(list, item, ',')) o.counts.push_back(std::atoi(item.c_str()));
        } else if (a == "--period") {
            const char* v = next();
            if (!v) return false;
            o.period = std::atoi(v);
        } else if (a == "--seconds") {
            const char* v = next();
            if (!v) return false;
            o.seconds = std::atof(v);
        } else if (a == "--rounds") {
            const char* v = next();
            if (!v) return false;
            o.rounds = std::atoi(v);
        } else if (a == "--rate") {
            const char* v = next();
            if (!v) return false;
            o.rate = std::atof(v);
        } else if (a.find('=') != std::string::npos) {
            // Splits at the first equals sign; text that is not a number becomes 0.
            o.controls[a.substr(0, a.find('='))] = std::strtof(a.c_str() + a.find('=') + 1, nullptr);
        } else {
            return false;
        }
    }
    // atoi turns text that is not a number into 0, so a list such as "1,x" or "1,,16" is rejected
    // here.
    for (int n : o.counts)
        if (n < 1) return false;
    return o.period >= 1 && o.seconds > 0.0 && o.rounds >= 1 && o.rate >= 1.0 && !o.counts.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s URI [--counts 1,16,64,128] [--period N] [--seconds S] [--rounds N] [--rate HZ] "
                     "[symbol=value ...]\n",
                     argv[0]);
        return 2;
    }
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, options.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (!plugin) {
        std::fprintf(stderr, "plug-in %s not found on LV2_PATH\n", options.uri.c_str());
        return 1;
    }
    // The map and the feature structs are declared before any instance and so outlive them all,
    // since a plug-in may keep the map pointer after instantiation. The feature array ends with a
    // null pointer, as LV2 requires.
    UridMap urids;
    LV2_URID_Map map{&urids, &UridMap::callback};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    const LV2_URID sequenceType = urids.map(LV2_ATOM__Sequence);
    const LV2_URID chunkType = urids.map(LV2_ATOM__Chunk);

    // The defaults give 2 × 48000 / 256 = 375 calls per round. A duration that rounds to zero
    // periods still runs one, so the later division is by a positive number.
    const long periods = std::max(1L, std::lround(options.seconds * options.rate / options.period));
    double single = 0.0;
    for (int count : options.counts) {
        // Read before the instances of this count exist; those of the previous count were
        // destroyed at the end of its loop pass.
        const long before = residentKib();
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < count; ++i) {
            instances.push_back(std::make_unique<Instance>(plugin, world, options, features, sequenceType, chunkType));
            if (!instances.back()->ok()) {
                std::fprintf(stderr, "could not instantiate %s\n", options.uri.c_str());
                return 1;
            }
        }
        // A first round settles what the plug-ins do at their start (filters, delays
        // filling); it is not counted.
        double best = 0.0;
        for (int round = 0; round <= options.rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            // Every instance runs once before any of them runs again, so their states compete for
            // the processor's caches; running each one through all its periods in turn would hide
            // that cost.
            for (long p = 0; p < periods; ++p)
                for (auto& instance : instances) instance->run(static_cast<std::uint32_t>(options.period));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Zero stands for "no time yet", so the first counted round is taken as it is and
            // later ones only if faster.
            if (round > 0 && (best == 0.0 || seconds < best)) best = seconds;
        }
        // Divides by the frames really run, not by the requested seconds. With 16 instances, 375
        // periods of 256 frames make 1,536,000 instance frames, so a best round of 0.1536 s gives
        // 100 ns.
        const double perInstanceFrame = best / (static_cast<double>(count) * periods * options.period) * 1e9;
        // The first count in the list sets the base for all ratios, so they are relative to a
        // single instance when the list starts with 1, as the default does.
        if (single == 0.0) single = perInstanceFrame;
        // Read while the instances are still alive and after they have run, so memory they first
        // touched during processing is included.
        const long after = residentKib();
        std::printf("instances %d ns_per_instance_frame %.2f ratio %.3f rss_per_instance_kib %.0f\n", count,
                    perInstanceFrame, perInstanceFrame / single,
                    before < 0 || after < 0 ? -1.0 : static_cast<double>(after - before) / count);
        // Shows each result at once even when the output is piped, as larger counts can take long.
        std::fflush(stdout);
    }
    lilv_node_free(uri);
    lilv_world_free(world);
    return 0;
}
