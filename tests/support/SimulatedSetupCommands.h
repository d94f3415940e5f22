#pragma once
// The module side of the commands only the configuration program sends, installed on a
// SimulatedModule: the cycle store (6 read a cycle header, 7 the next step of that cycle, 8 write a
// cycle header, then one step frame per step with the flag clear, 9 end of the write, 10 clear all
// cycles), the clock (32 read, 16 set), the module information write (2) and the component
// configuration reset (11).
//
// Module side choices:
// - Whole cycles travel little-endian whatever the module's byte order, header reply included; the
//   clock's year and the information's year follow the module's byte order.
// - Cycle slots 0 .. CycleCountLimit-1 exist: a slot without a cycle answers 6 with valid byte 0 and an
//   empty name; slots from the limit on answer 6 and 8 with 24 (no such slot).
// - 7 answers the next step of the cycle last named by 6 as an intermediate frame (flag clear) of
//   8 + 4n bytes, n = ComponentCount - 32 for 32 to 62 components, else 0; past the stored steps it
//   refuses (11, flag set).
// - A write is taken only whole: the steps the header announced (at most 64), each at least 8 + 4n bytes
//   long and answered with 20, then 9 with the same index. A refused step or an early 9 drops the write
//   and the slot keeps what it held.
// - A message type listed in Content::Refusals is refused (11 and the sub-code) and changes nothing.
//
// The byte layouts here are written apart from the code under test on purpose.

#include "SimulatedModule.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class SimulatedSetupCommands {
public:
    struct Step {
        int32_t TimeStamp = 0;
        uint32_t SwitchMask = 0;
        std::array<int32_t, 30> Values{};
    };

    struct Cycle {
        uint8_t Valid = 1;
        QByteArray Name; // bytes in the module's code page, at most 17
        int32_t Interval = 0;
        int32_t Repetitions = 0;
        uint8_t NumberOfSteps = 0; // as announced; may claim more steps than are stored
        std::vector<Step> Steps;
    };

    struct Clock {
        uint8_t Second = 0;
        uint8_t Minute = 0;
        uint8_t Hour = 12;
        uint8_t Day = 1;
        uint8_t Month = 1;
        uint16_t Year = 2024;
    };

    struct State {
        std::map<int, Cycle> Cycles; // by slot
        Clock ModuleClock;
        // The step (from 0) of the next cycle write that is refused.
        std::optional<int> RefusedStep;
        // Header writes (8) for these slots are refused.
        std::set<int> RefusedSlots;
        int CompletedWrites = 0;
        int Clears = 0;
        int ComponentResets = 0;
        int InformationWrites = 0;
        // The step frames of the last cycle write, as they arrived.
        std::vector<std::vector<uint8_t>> StepFrames;
    };

    SimulatedSetupCommands();

    // Installs the handlers of 2, 6, 7, 8, 9, 10, 11, 16 and 32 and the handler of step frames.
    void install(SimulatedModule& Module) const;

    void configure(const std::function<void(State&)>& Change) const;
    State state() const;

    // A cycle of Steps steps at 0, 600, 1200, ... seconds, each with its own mask and values.
    static Cycle sampleCycle(const QByteArray& Name, int Steps);

private:
    struct Shared;
    std::shared_ptr<Shared> m;
};
