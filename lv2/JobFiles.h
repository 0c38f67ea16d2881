#pragma once
// The file side of the worker's jobs. A path in a patch message is the host's or the
// user's choice and may name a FIFO, a device or a file on a hung network mount, so
// nothing here runs under the plug-in's control lock: what a job loads is read (and
// checked) before the lock is taken, and what it saves is written after the lock is
// released. Only regular files are read, and only a regular file or nothing is
// replaced; the type is checked without opening or with a non-blocking open.
#include <string>

#include "lv2/ComponentBridge.h"
#include "lv2/WorkerJob.h"

namespace tsv::lv2 {

class JobFiles {
public:
    // Worker, before the lock. LoadBitmap: reads and decodes the PNG file and puts the bitmap
    // text to install into data. ImportBank: the bank's text. SaveBitmap, ExportBank:
    // checks that the target can be replaced. Other jobs: nothing to do.
    static Outcome read_input(const JobView& job, std::string& data);

    // Worker, after the lock. SaveBitmap: writes the PNG bytes in data; ExportBank: the bank
    // text. Both replace the target in one step, so a failure leaves nothing at a new
    // path and an old file as it was. Other jobs: nothing to do.
    static Outcome write_output(const JobView& job, const std::string& data);
};

}  // namespace tsv::lv2
