#include "support/WriterFaults.h"

#include <utility>

namespace {
std::function<int(engine::FileWriter::Step)> current;
}  // namespace

// The writer's hook (engine/src/FileWriter.cpp declares it weak; the program has none).
extern "C" int hiddenTenWriterFault(int step) {
    return current ? current(static_cast<engine::FileWriter::Step>(step)) : 0;
}

WriterFaults::WriterFaults(std::function<int(engine::FileWriter::Step)> faults) { current = std::move(faults); }

WriterFaults::~WriterFaults() { current = nullptr; }
