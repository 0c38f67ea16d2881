#pragma once
// What the host tests read back from a running plug-in: the bank it exports and the
// first echo it plays.
#include <cstddef>
#include <string>

#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {

// The bank a fresh plug-in exports (written to dir/fresh.xml), as XML text.
std::string exported_bank(const ScratchFolder& dir);

// Replaces the first `<param id="ID" value="FROM" />` at or after `at` with value TO.
void replace_param(std::string& bank, std::size_t at, const std::string& id, const std::string& from,
                   const std::string& to);

// The first echo of an impulse on the left channel, after a second of silence in
// which a glide settles (48 kHz); 0 when there is none.
std::size_t echo_onset(LilvTestHost& host);

}  // namespace tsv::test
