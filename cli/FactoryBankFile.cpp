/*
 * Locates the factory preset bank and turns a preset name into its slot number. path() picks the
 * first candidate file that exists. entries() parses a bank afresh on each call, and slot_of()
 * searches its result.
 */
#include "cli/FactoryBankFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "cli/InstalledBundle.h"
#include "presets/BankFile.h"
#include "presets/BankXmlReader.h"
#include "presets/PresetException.h"

namespace tsv::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kSlots = 16;

bool same_ignoring_case(const std::string& a, const std::string& b) {
    // The size test comes first because this form of std::equal would read past a shorter b. The
    // unsigned char parameters keep std::tolower from getting a negative value, which is
    // undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::string FactoryBankFile::path() {
    std::error_code ec;
    std::vector<fs::path> candidates;
    const fs::path installed = InstalledBundle::beside_program();
    if (!installed.empty()) candidates.push_back(installed / "factory.xml");
    candidates.emplace_back(TSV_FACTORY_BANK_BUILD);
    candidates.push_back(InstalledBundle::configured() / "factory.xml");
    for (const fs::path& candidate : candidates)
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    // Two candidates are added unconditionally, so front() is valid; without an installed bundle
    // it is the build tree's bank.
    throw std::runtime_error("the factory presets (factory.xml) are not installed; looked in " +
                             candidates.front().parent_path().string() + " and " +
                             InstalledBundle::configured().string());
}

std::vector<FactoryBankFile::Entry> FactoryBankFile::entries(const std::string& bank_path) {
    std::unique_ptr<vx::GenericPresetBank> bank;
    try {
        bank = vx::BankXmlReader::read_text(vx::BankFile::read(bank_path));
    } catch (const vx::PresetException& e) {
        throw std::runtime_error("the factory presets in " + bank_path + " cannot be read: " + e.describe());
    }
    std::vector<Entry> out;
    // Empty slots are skipped but keep their number: presets at 0 and 2 yield entries for slots 0
    // and 2.
    for (std::size_t i = 0; i < bank->presets.size() && i < std::size_t(kSlots); ++i)
        if (bank->presets[i]) out.push_back({static_cast<int>(i), bank->presets[i]->name});
    return out;
}

int FactoryBankFile::slot_of(const std::string& bank_path, const std::string& name) {
    const std::vector<Entry> all = entries(bank_path);
    // The exact pass covers the whole bank first, so "Lead" in slot 5 wins over "lead" in slot 1
    // when "Lead" is asked for.
    for (const Entry& e : all)
        if (e.name == name) return e.slot;
    for (const Entry& e : all)
        if (same_ignoring_case(e.name, name)) return e.slot;
    std::string choices;
    for (const Entry& e : all) choices += (choices.empty() ? "\"" : ", \"") + e.name + "\"";
    throw std::runtime_error("no factory preset \"" + name + "\" (choose one of " + choices +
                             "; `tessivar presets` lists them)");
}

}  // namespace tsv::cli
