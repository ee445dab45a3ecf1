#pragma once
// Makes the file writer's steps fail on demand, as a full disk, a lost device or a
// read-only remount would: while one of these lives, `faults` is asked before each
// step and a non-zero errno makes that step fail with it. It may also act on the
// file system at that moment (swap a link, say) and return 0.
#include <functional>

#include "engine/FileWriter.h"

class WriterFaults {
public:
    explicit WriterFaults(std::function<int(engine::FileWriter::Step)> faults);
    ~WriterFaults();
    WriterFaults(const WriterFaults&) = delete;
    WriterFaults& operator=(const WriterFaults&) = delete;
};
