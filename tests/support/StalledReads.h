#pragma once
// Makes every read of one file wait, as a read of a file on a hung NFS, sshfs or FUSE
// mount does, until released (at the latest when the object goes).
//
//   tsv::test::StalledReads stall(path);   // reads of path's file now wait
//   ... the code under test gives up on it ...
//   stall.release();                         // the waiting reads go on
//
// read and __read_chk are interposed: StalledReads.cpp defines them in the test
// program (exported with StalledReads.list, so that a plug-in the program loads
// reaches them too) and passes every other call on to the C library.
#include <cstddef>
#include <string>

namespace tsv::test {

class StalledReads {
public:
    explicit StalledReads(const std::string& path);
    ~StalledReads();
    StalledReads(const StalledReads&) = delete;
    StalledReads& operator=(const StalledReads&) = delete;

    void release();
    // Reads that have started waiting so far.
    std::size_t stalled() const;
};

}  // namespace tsv::test
