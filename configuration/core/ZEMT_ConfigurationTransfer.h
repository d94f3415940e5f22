#pragma once
// Reading a module's whole configuration, writing it back and resetting the module's component
// configuration, apart from the window: the two commands only the configuration program sends for
// this (module information, message 2; component configuration reset, message 11) and the two
// whole-module sequences. The window asks its questions first, hands a sink for the status line and
// shows the result code with its text afterwards.

#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDate>
#include <QString>
#include <bitset>
#include <cstdint>

enum : uint8_t {
    msgTransmitModuleInformation = 2,
    msgResetComponentConfiguration = 11,
};

// At most 32 characters of each name reach the module and the configuration files.
constexpr int MaxModuleNameLength = 32;

// The payload of message 2 into Buffer, its length returned (40 + n, n = the configuration name's
// length, at most 32): address, day, month, year (16 bits in ByteOrder), the module name in the code
// page as at most 32 bytes in a 33-byte zero-filled field, the configuration name and one zero byte.
uint8_t EncodeModuleInformation(const TZEMT_ModuleInfo& ModuleInfo, uint8_t CodePage, uint8_t ByteOrder,
                                TMessageBuffer& Buffer);

// Sends message 2 with the Language and ByteOrder of ModuleID. Any reply is accepted; the result is the
// exchange's.
void CmdTransmitModuleInformation(TComPort Port, const TZEMT_ModuleID& ModuleID, const TZEMT_ModuleInfo& ModuleInfo,
                                  uint8_t& Result);
// Sends message 11; any reply is accepted.
void CmdResetComponentConfiguration(TComPort Port, uint8_t& Result);

// Component i is present: 0..31 by bit i of the bit control, from 32 by bit i - 32 of the value
// control.
bool IsComponentPresent(const TZEMT_ModuleID& ModuleID, int Index);

// What the window shows while a whole configuration moves.
class TConfigurationTransferSink {
public:
    virtual ~TConfigurationTransferSink() = default;
    // A component was read (present and of a valid type) or is being written; Name in the module's
    // code page already converted. The window puts its status text up and repaints the label.
    virtual void ComponentRead(int Index, const QString& Name) { (void)Index, (void)Name; }
    virtual void ComponentWritten(int Index, const QString& Name) { (void)Index, (void)Name; }
    // A component was left as the module has it: one of a valid type whose blocks the program does not
    // hold, or one the module reports present whose slot holds nothing to write (a read that an error
    // ended early never reached it, or it was read from another module). The user is to learn which.
    // Name is empty for a slot that holds no component (type 0): it has no name but its index.
    virtual void ComponentNotWritten(int Index, const QString& Name) { (void)Index, (void)Name; }
    // The module refused a component's block or extended block (its explicit refusal reply); the write
    // ends there with the refusal's code.
    virtual void ComponentRefused(int Index, const QString& Name) { (void)Index, (void)Name; }
    // A component whose blocks the write would have sent, had it not ended at a refusal before it: the
    // module keeps its own blocks of it, and the user is to learn that too.
    virtual void ComponentNotReached(int Index, const QString& Name) { (void)Index, (void)Name; }
    // The module information (address and names) was not sent, as the record holds none that a module or
    // a file gave; the module keeps its own.
    virtual void ModuleInformationNotWritten() {}
    // The module took the module information, with the record's date of last change.
    virtual void ModuleInformationWritten() {}
    // A read: the module answered its identification request, and the record is about to be emptied
    // and filled with what the module sends.
    virtual void ModuleAnswered() {}
    // After every component index of a read.
    virtual void LetMessagesRun() {}
};

// Which components of a configuration record hold blocks as a module or a file gave them (bit i for
// component i). A component whose blocks the module did not hand out (a slot named "?" or with a name
// longer than 8 characters, or a block the module refused) holds zeros there, and writing those would
// wipe the module's own blocks.
using TComponentBlocksRead = std::bitset<MaxComponents>;

// Where the configuration in a record came from: nothing has filled it yet, a read of a module (also
// one an error ended once the module had answered), or a configuration file. A component a write leaves
// out is left out for a reason of that source: the module did not hand out its blocks, or the file does
// not hold them.
enum class TConfigurationSource : uint8_t { Nothing, Module, File };

// Whether a configuration record holds the identification and the information of a module as a module
// or a file gave them, and which of the two filled it. A read that ends before they arrive leaves the
// record without them: neither is then shown as if it were this module's, and an information never
// received is not sent to a module, since empty names and address 0 would replace the module's own (and
// address 0 can make a module on a bus unreachable).
struct TModuleDataHeld {
    bool Identification = false;
    bool Information = false;
    // A write changes it not: the identification it reads is the connected module's, the rest stays what
    // the read or the file gave.
    TConfigurationSource Source = TConfigurationSource::Nothing;

    bool operator==(const TModuleDataHeld&) const = default;
};

// The components of a configuration loaded from a file whose blocks are taken as the module's. A file
// keeps no mark of which blocks a read received, so this is told from what it holds, erring towards
// "not held", since writing a block that never came from a module wipes the module's own:
// - a component named "?" or with a name longer than 8 characters: no module hands out its blocks;
// - a configuration block all zero: what a component whose block was not read is saved with (a real
//   block is hardly ever all zero, and holding one back costs only that it is neither edited nor
//   written from the file);
// - for a component with an extended block, that block all zero, for the same reason.
TComponentBlocksRead BlocksHeldInFile(const TZEMT_Configuration& Configuration);

// Reads identification, information and every present component into Configuration. A module that does
// not hand out its identification (no answer at all: a silent module, the wrong port) changes nothing:
// Configuration, BlocksRead and Held stay as they were, so that a loaded file or the user's edits are
// not lost to a read that received nothing. Once the identification has arrived (the sink is told), the
// record counts as the module's (Held.Source) and is emptied: the information to its defaults (Held says
// whether it arrived), every component slot to type 0, name "?", blocks zero, its bit of BlocksRead
// cleared. So nothing of another module or a file stays: an information the read did not get, a slot the
// module does not report present, and every slot after a read that an error ended early has not reached,
// stay empty. The first error ends the reading; what was read so far stays. A present component's bit
// tells whether its blocks were read.
uint8_t ReadModuleConfiguration(TComPort Port, TZEMT_Configuration& Configuration, TComponentBlocksRead& BlocksRead,
                                TModuleDataHeld& Held, TConfigurationTransferSink& Sink);

// Writes Configuration to the connected module: its identification replaces the record's (and counts as
// held), then, when the record holds a module information (Held), its date of last change becomes Today
// and it is sent (the sink is told once the module took it), else the sink is told it was not; then the
// block of every component of a valid type (1 to 12) whose blocks were read (BlocksRead) is sent; every
// component up to the module's count is named to the sink. Told as not written: a component of a valid
// type whose blocks were not read, and every component the module reports present whose block was not
// sent (also one beyond the count the bit field reports). The first error ends the writing; a component
// whose block the module refuses is told to the sink, and so is every component after it that the write
// leaves as the module has it: one whose blocks it would have sent as not reached, any other as not
// written, as it would have been told had the write gone on.
uint8_t WriteModuleConfiguration(TComPort Port, TZEMT_Configuration& Configuration,
                                 const TComponentBlocksRead& BlocksRead, TModuleDataHeld& Held, const QDate& Today,
                                 TConfigurationTransferSink& Sink);
