/*
 * Answers the configuration program's commands as handlers installed on a SimulatedModule, with
 * the cycle store, clock, counters and any cycle read or write under way kept in a Shared block.
 * Each lambda captures the shared_ptr, so that block stays alive as long as the module holds the
 * handlers. A handler first checks Content::Refusals, then locks Shared's own mutex; Content is
 * already locked by the module thread. Reading a cycle is 6 and then repeated 7s. Writing one is
 * 8, the step frames through the intermediate handler, then 9, which alone commits the pending
 * cycle to the store.
 */
#include "SimulatedSetupCommands.h"

#include "ModuleRecords.h"

#include <algorithm>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

// Little-endian; the caller must ensure four bytes from at exist, e.g. {0x10,0x0E,0,0} gives 3600.
uint32_t get32le(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// With little set the low byte comes first: {0xE8,0x07} gives 2024, otherwise 59399.
uint16_t get16(const Bytes& b, size_t at, bool little)
{
    return little ? uint16_t(b[at] | b[at + 1] << 8) : uint16_t(b[at] << 8 | b[at + 1]);
}

// 10 is the acceptance code and 11 the refusal; both replies carry the flag.
SimulatedReply accepted(Bytes payload = {10}) { return {std::move(payload), true}; }
SimulatedReply refused(uint8_t sub = 0) { return {{11, sub}, true}; }

// No value means the type is not listed and the handler goes on normally.
std::optional<SimulatedReply> refusalFor(uint8_t type, const Content& c)
{
    auto it = c.Refusals.find(type);
    if (it == c.Refusals.end())
        return std::nullopt;
    return refused(it->second);
}

// n: the value components of a module with this many components.
size_t valueCount(const Content& c)
{
    // Example: 40 components give 8 value components; 31 or 63 give 0. The maximum of 30 matches
    // the size of Step::Values.
    const int count = c.ModuleID.ComponentCount;
    return count >= 32 && count <= 62 ? size_t(count - 32) : 0;
}

// The module's text of a name field: bytes up to the first zero byte, mapped by the module's language.
QString textOf(const Bytes& b, size_t from, size_t to, uint8_t language)
{
    QString text;
    // Under language 2, bytes from 128 are shifted by 848, e.g. 192 becomes code point 1040; other
    // bytes map to the same code point.
    for (size_t i = from; i < to && i < b.size() && b[i] != 0; ++i)
        text += QChar(char16_t(language == 2 && b[i] >= 128 ? b[i] + 848 : b[i]));
    return text;
}

// Stops at the first zero, at to, or at the end of b, whichever comes first.
QByteArray bytesUpToZero(const Bytes& b, size_t from, size_t to)
{
    QByteArray out;
    for (size_t i = from; i < to && i < b.size() && b[i] != 0; ++i)
        out.append(char(b[i]));
    return out;
}

} // namespace

// ReadingSlot drives 7, and Pending with PendingSlot holds a write until 9 commits it or a failure
// drops it.
struct SimulatedSetupCommands::Shared {
    mutable std::mutex Mutex;
    State S;
    // The cycle the next 7 reads from, and its next step.
    std::optional<int> ReadingSlot;
    size_t NextStep = 0;
    // A write under way.
    std::optional<int> PendingSlot;
    Cycle Pending;
    size_t ExpectedSteps = 0;
};

SimulatedSetupCommands::SimulatedSetupCommands()
    : m(std::make_shared<Shared>())
{
}

void SimulatedSetupCommands::configure(const std::function<void(State&)>& Change) const
{
    std::lock_guard lock(m->Mutex);
    Change(m->S);
}

SimulatedSetupCommands::State SimulatedSetupCommands::state() const
{
    std::lock_guard lock(m->Mutex);
    return m->S;
}

// Example for s = 1: TimeStamp 600, mask 0x40000000, Values 1000, -1001, 1002, ... The s % 31
// keeps the shift below 32.
SimulatedSetupCommands::Cycle SimulatedSetupCommands::sampleCycle(const QByteArray& Name, int Steps)
{
    Cycle c;
    c.Valid = 1;
    c.Name = Name;
    c.Interval = 3600;
    c.Repetitions = 5;
    c.NumberOfSteps = uint8_t(Steps);
    for (int s = 0; s < Steps; ++s) {
        Step step;
        step.TimeStamp = 600 * s;
        step.SwitchMask = 0x80000001u >> (s % 31);
        for (size_t j = 0; j < step.Values.size(); ++j)
            step.Values[j] = int32_t(1000 * s + int(j)) * (j % 2 ? -1 : 1);
        c.Steps.push_back(step);
    }
    return c;
}

void SimulatedSetupCommands::install(SimulatedModule& Module) const
{
    const auto shared = m;

    Module.setHandler(6, [shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(6, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        // Cleared first, so a 6 that fails leaves every following 7 refusing.
        shared->ReadingSlot.reset();
        if (r.size() < 2 || r[1] >= c.ModuleID.CycleCountLimit)
            return SimulatedReply{{24}, true};
        const int slot = r[1];
        Cycle empty;
        empty.Valid = 0;
        const auto it = shared->S.Cycles.find(slot);
        // A slot below the limit without a stored cycle answers as valid 0 with zero fields.
        const Cycle& cy = it != shared->S.Cycles.end() ? it->second : empty;
        // Reply layout: 10, valid, name at 2..18 (longer names cut at 17), interval LE at 19..22,
        // step count at 23, repetitions LE at 24..27.
        Bytes b(28, 0);
        b[0] = 10;
        b[1] = cy.Valid;
        for (int i = 0; i < 17 && i < cy.Name.size(); ++i)
            b[size_t(2 + i)] = uint8_t(cy.Name[i]);
        sim::put32(b, 19, uint32_t(cy.Interval), true);
        b[23] = cy.NumberOfSteps;
        sim::put32(b, 24, uint32_t(cy.Repetitions), true);
        // Set only after a successful answer, and the step walk restarts at 0.
        shared->ReadingSlot = slot;
        shared->NextStep = 0;
        return accepted(b);
    });

    Module.setHandler(7, [shared](const Bytes&, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(7, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        if (!shared->ReadingSlot)
            return refused();
        const auto it = shared->S.Cycles.find(*shared->ReadingSlot);
        if (it == shared->S.Cycles.end() || shared->NextStep >= it->second.Steps.size())
            return refused();
        // Walks the stored Steps, not NumberOfSteps, so a header claiming more steps than are
        // stored refuses at the first missing one.
        const Step& step = it->second.Steps[shared->NextStep++];
        const size_t n = valueCount(c);
        Bytes b(8 + 4 * n, 0);
        sim::put32(b, 0, uint32_t(step.TimeStamp), true);
        sim::put32(b, 4, step.SwitchMask, true);
        for (size_t j = 0; j < n; ++j)
            sim::put32(b, 8 + 4 * j, uint32_t(step.Values[j]), true);
        return SimulatedReply{b, false};
    });

    Module.setHandler(8, [shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(8, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        // Any earlier unfinished write is dropped whenever a new header arrives, even if this one
        // is refused.
        shared->PendingSlot.reset();
        // Request layout: type, valid, name 2..18, interval 19..22, step count 23, repetitions
        // 24..27, slot 28. The out-of-range answer 24 applies only to 29-byte requests.
        if (r.size() == 29 && r[28] >= c.ModuleID.CycleCountLimit)
            return SimulatedReply{{24}, true};
        if (r.size() != 29 || shared->S.RefusedSlots.count(r[28]))
            return refused();
        Cycle& p = shared->Pending;
        p = Cycle{};
        p.Valid = r[1];
        p.Name = bytesUpToZero(r, 2, 19);
        p.Interval = int32_t(get32le(r, 19));
        p.NumberOfSteps = r[23];
        p.Repetitions = int32_t(get32le(r, 24));
        shared->PendingSlot = r[28];
        // Capped at 64, so a header announcing 100 steps expects 64. StepFrames is reset here so
        // it holds only this write's frames.
        shared->ExpectedSteps = std::min<size_t>(r[23], 64);
        shared->S.StepFrames.clear();
        return accepted();
    });

    Module.setIntermediateHandler([shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        std::lock_guard lock(shared->Mutex);
        // Frames with no write under way, or beyond the expected count, are refused and not
        // recorded.
        if (!shared->PendingSlot || shared->Pending.Steps.size() >= shared->ExpectedSteps)
            return refused();
        // Recorded before the checks, so a refused short frame still appears in StepFrames.
        shared->S.StepFrames.push_back(r);
        const size_t n = valueCount(c);
        if (r.size() < 8 + 4 * n
            || (shared->S.RefusedStep && size_t(*shared->S.RefusedStep) == shared->Pending.Steps.size())) {
            shared->S.RefusedStep.reset();
            shared->PendingSlot.reset();
            return refused();
        }
        Step step;
        step.TimeStamp = int32_t(get32le(r, 0));
        step.SwitchMask = get32le(r, 4);
        for (size_t j = 0; j < n; ++j)
            step.Values[j] = int32_t(get32le(r, 8 + 4 * j));
        shared->Pending.Steps.push_back(step);
        return accepted({20});
    });

    Module.setHandler(9, [shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(9, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        // With 0 expected steps, a 9 straight after the header completes the write.
        const bool complete = shared->PendingSlot && r.size() >= 2 && r[1] == *shared->PendingSlot
                              && shared->Pending.Steps.size() == shared->ExpectedSteps;
        if (!complete) {
            shared->PendingSlot.reset();
            return refused();
        }
        // The whole slot is replaced, so steps of the previous cycle there do not survive.
        shared->S.Cycles[*shared->PendingSlot] = shared->Pending;
        shared->PendingSlot.reset();
        ++shared->S.CompletedWrites;
        return accepted();
    });

    Module.setHandler(10, [shared](const Bytes&, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(10, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        // The reading slot goes too, so a 7 after a clear refuses until the next 6.
        shared->S.Cycles.clear();
        shared->ReadingSlot.reset();
        ++shared->S.Clears;
        return accepted();
    });

    Module.setHandler(32, [shared](const Bytes&, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(32, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        const Clock& k = shared->S.ModuleClock;
        // Eight bytes: 10, second, minute, hour, day, month, then the year at 6..7, little-endian
        // only when byteOrder() is 1 (device type 4).
        Bytes b{10, k.Second, k.Minute, k.Hour, k.Day, k.Month, 0, 0};
        sim::put16(b, 6, k.Year, c.byteOrder() == 1);
        return accepted(b);
    });

    Module.setHandler(16, [shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(16, c))
            return refusal;
        if (r.size() < 8)
            return refused();
        // Content::Clock keeps every byte after the type, which is 7 for an 8-byte request.
        // ModuleClock also changes, so a following 32 reads the new time back.
        c.Clock.assign(r.begin() + 1, r.end());
        std::lock_guard lock(shared->Mutex);
        shared->S.ModuleClock = {r[1], r[2], r[3], r[4], r[5], get16(r, 6, c.byteOrder() == 1)};
        return accepted();
    });

    Module.setHandler(2, [shared](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(2, c))
            return refusal;
        // Layout: address at 1, two date bytes at 2..3, year at 4..5 in module byte order, module
        // name 6..38, configuration name from 39 to the end.
        if (r.size() < 40)
            return refused();
        TZEMT_ModuleInfo& info = c.ModuleInfo;
        info.Address = r[1];
        info.LastConfigurationChange = {r[2], r[3], get16(r, 4, c.byteOrder() == 1)};
        info.ModuleName = textOf(r, 6, 39, c.ModuleID.Language);
        info.ConfigurationName = textOf(r, 39, r.size(), c.ModuleID.Language);
        std::lock_guard lock(shared->Mutex);
        ++shared->S.InformationWrites;
        return accepted();
    });

    Module.setHandler(11, [shared](const Bytes&, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(11, c))
            return refusal;
        std::lock_guard lock(shared->Mutex);
        // Only counted; no component or cycle state is touched.
        ++shared->S.ComponentResets;
        return accepted();
    });
}
