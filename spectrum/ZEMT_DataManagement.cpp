/*
 * Turns a stream of 128-byte records into a module configuration and a linked list of tracks.
 * LoadDataFromDevice first reads the header records in a fixed order: module ID, module
 * information, data info, one component record per available component, then the configuration
 * blocks. It then assembles data blocks from start and continuation records and hands each
 * complete block to decodeBlock. decodeBlock asks one ComponentDecoders, which decodes each
 * component's configuration once per reading, for the component's results and appends them as
 * store-allocated values to tracks keyed by component and sub-index. The file-scope lastTrackList
 * is shared state: each reading releases it first and records its own list there.
 */
#include "ZEMT_DataManagement.h"

#include "AIN_ConfigurationUnit.h"
#include "DIN_ConfigurationUnit.h"
#include "Localizer.h"
#include "SPEC_Definitions.h"
#include "SPEC_ResultCalculations.h"
#include "TRMT_Configuration.h"
#include "TrackValueArena.h"
#include "VREG_ConfigurationUnit.h"
#include "styleconfig.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstring>
#include <memory>
#include <algorithm>
#include <utility>
#include <unordered_set>
#include <variant>
#include <vector>

namespace {

// The list the reader built last; released by its next call.
PTrack lastTrackList = nullptr;

// Device type 4 selects byte order 1 and every other type 0; the value is passed as the order
// argument to every decoder.
uint8_t byteOrderOf(const TZEMT_Configuration& c) { return c.ZEMT_ModuleID.DeviceType == 4 ? 1 : 0; }

// Caps the declared component count at MaxComponents, so loops over component indexes stay inside
// ZEMT_Components and the decoder cache.
int componentLimit(const TZEMT_Configuration& c) { return std::min<int>(c.ZEMT_ModuleID.ComponentCount, MaxComponents); }

bool availabilityBit(uint32_t low, uint32_t high, int i)
{
    // Bits 0 to 31 are taken from low and later ones from high shifted down by 32; for example i =
    // 40 tests bit 8 of high.
    return i < 32 ? (low >> i) & 1u : (high >> (i - 32)) & 1u;
}

QString translated(const QString& text) { return Translate(text, QStringLiteral("*")); }

// The decoded configuration of one component, decoded once per reading: the configuration blocks do not
// change within a file.
using TDecodedConfiguration = std::variant<std::monostate, TSensorConfiguration, TStatusInputConfiguration,
                                           TSpectrometerConfiguration, TVREG_Configuration,
                                           TTransmitterConfiguration>;

// Keeps a reference to the configuration, so the configuration must outlive the decoders and its
// component blocks must not change while they are in use.
class ComponentDecoders {
public:
    explicit ComponentDecoders(const TZEMT_Configuration& Configuration)
        : m_config(Configuration)
    {
    }

    const TDecodedConfiguration& configuration(uint8_t index, uint8_t type)
    {
        // The first request for an index decodes and caches the configuration. Later requests
        // return the cached variant and ignore the type argument.
        auto& slot = m_decoded[index];
        // An unknown type caches std::monostate, and std::get of any other alternative on it
        // throws std::bad_variant_access.
        if (!slot)
            slot = std::make_unique<TDecodedConfiguration>(decode(index, type));
        return *slot;
    }

    // The component's values as a chain of new nodes, Count their number.
    PTrackValue values(const TCycleComponentEntry& e, TByteSpan Block, uint8_t& Count)
    {
        std::array<TResult, StatusInputTrackCount> out;
        PTrackValue chain = nullptr;
        const int n = results(e, Block, out, chain);
        // The count is clamped into 0..255 for the uint8_t, so a negative result from the spectrum
        // evaluation gives 0.
        Count = uint8_t(std::clamp(n, 0, 255));
        // A spectrometer chain is returned as built. With no results nothing is allocated, and the
        // result is nil.
        if (chain || n <= 0)
            return chain;
        PTrackValue head = nullptr;
        // Builds the chain back to front so head ends on out[0]. With n = 3, nodes are made for
        // out[2], out[1], then out[0], giving out[0] → out[1] → out[2]. These nodes come from new,
        // not from a store, so FreeValueList releases them.
        for (int j = n - 1; j >= 0; --j) {
            auto* v = new TTrackValue;
            v->Result = out[size_t(j)];
            v->NextValue = head;
            head = v;
        }
        return head;
    }

    // The values of the component's record without allocating, for every type but spectrometers, whose
    // evaluation builds its own chain (returned in SpectrumChain, with Count nodes). Returns Count.
    int results(const TCycleComponentEntry& e, TByteSpan Block, std::array<TResult, StatusInputTrackCount>& Out,
                PTrackValue& SpectrumChain)
    {
        SpectrumChain = nullptr;
        if (e.EntryIndex >= MaxComponents)
            return 0;
        const uint8_t order = byteOrderOf(m_config);
        // The span runs from the start of the block to the end of this component's record, clipped
        // to the block. For example, position 27 and size 10 in a 100-byte block give the first 37
        // bytes, so each decoder also receives RecordPosition to find the record's start.
        const size_t end = std::min<size_t>(size_t(e.RecordPosition) + e.RecordSize, Block.size());
        const TByteSpan record = Block.first(end);
        const auto& decoded = configuration(e.EntryIndex, e.EntryType);
        switch (e.EntryType) {
        case ctAIN08:
        case ctAIN12:
        case ctCNT16:
        case ctBinary16:
            Out[0] = SensorDataResult(e.EntryType, std::get<TSensorConfiguration>(decoded), record, e.RecordPosition,
                                      order);
            return 1;
        case ctDIN:
            // A status input fills every slot of Out, one result per track.
            Out = StatusInputDataResults(record, e.RecordPosition, order);
            return StatusInputTrackCount;
        case ctVREG:
            Out[0] = VREGDataResult(std::get<TVREG_Configuration>(decoded), record, e.RecordPosition, order);
            return 1;
        case ctTransmitter:
            Out[0] = TransmitterDataResult(order, std::get<TTransmitterConfiguration>(decoded), record,
                                           e.RecordPosition);
            return 1;
        case ctSPEC64: {
            const TComponentInformation& c = m_config.ZEMT_Components[e.EntryIndex];
            // Software version 1 uses a fixed capability value in place of the component's own
            // HardwareCapability.
            const int32_t capability = m_config.ZEMT_ModuleID.SoftwareVersion == 1 ? 0x20002 : c.HardwareCapability;
            // Unlike the other types, the spectrometer gets the whole block with the record's
            // position and size, and returns its own count.
            return EvaluateSpectrum(order, capability, c.ComponentRevision, std::get<TSpectrometerConfiguration>(decoded),
                                    Block, e.RecordPosition, e.RecordSize, SpectrumChain);
        }
        default:
            return 0;
        }
    }

private:
    TDecodedConfiguration decode(uint8_t index, uint8_t type) const
    {
        // One configuration type is built per group of component types, each decoded with the
        // module's language and byte order.
        const TComponentInformation& c = m_config.ZEMT_Components[index];
        const uint8_t language = m_config.ZEMT_ModuleID.Language;
        const uint8_t order = byteOrderOf(m_config);
        switch (type) {
        case ctAIN08:
        case ctAIN12:
        case ctCNT16:
        case ctBinary16: {
            TSensorConfiguration s;
            DecodeSensorConfiguration(c, s, language, order);
            return s;
        }
        case ctDIN: {
            TStatusInputConfiguration s;
            DecodeStatusInputConfiguration(c, s, language, order);
            return s;
        }
        case ctSPEC64: {
            TSpectrometerConfiguration s;
            DecodeSpectrometerConfiguration(c, s, language, order);
            return s;
        }
        case ctVREG: {
            TVREG_Configuration s;
            DecodeVREGConfiguration(c, s, language, order);
            return s;
        }
        case ctTransmitter: {
            TTransmitterConfiguration s;
            DecodeTransmitterConfiguration(c, s, language, order);
            return s;
        }
        default:
            return std::monostate{};
        }
    }

    const TZEMT_Configuration& m_config;
    std::array<std::unique_ptr<TDecodedConfiguration>, MaxComponents> m_decoded;
};

// NaN and infinities become NonFiniteValueMarker, so the comparisons that build a track's extremes
// always see finite numbers.
double finiteOrMarker(double v) { return std::isfinite(v) ? v : NonFiniteValueMarker; }

TDateTime blockTimeStamp(TByteSpan Block)
{
    // The instrument time stamp sits at offset 0 of every block.
    const TRealTime t = DecodeInstrumentDateTime(Block, 0);
    int year = t.Year, month = t.Month, day = t.Day, hour = t.Hour, minute = t.Min, second = t.Sec;
    // Fields that are zero or out of range are repaired before encoding. For example, 2000-00-00
    // 25:61:00 becomes 2020-01-01 00:00:00. Only dates that remain impossible, such as a
    // thirteenth month, raise the exception.
    if (year == 0 || year == 2000)
        year = 2020;
    if (month == 0)
        month = 1;
    if (day == 0)
        day = 1;
    if (hour > 23)
        hour = 0;
    if (minute > 59)
        minute = 0;
    if (second > 59)
        second = 0;
    TDateTime stamp = 0;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, 0, stamp))
        throw EDateFormatException(year, month, day);
    return stamp;
}

// The store of the list's value nodes, carried by the root and made with the list's first value.
TTrackValueArena& valueStore(TTrack& Root)
{
    // The store is created with the first value and owned through the root's raw pointer until
    // FreeTrackList takes it.
    if (!Root.ValueArena)
        Root.ValueArena = new TTrackValueArena;
    return *Root.ValueArena;
}

// Finds track (c, j) from the root, appending a new one at the end when there is none.
PTrack findOrCreateTrack(PTrack& Root, uint8_t c, uint8_t j, const TZEMT_Configuration& Configuration, bool& created)
{
    // The search is linear from the root, and a new track goes at the end, so tracks follow the
    // order in which their values first appear. An empty list gets the new track as its root.
    created = false;
    PTrack last = nullptr;
    for (PTrack t = Root; t; t = t->NextTrackPtr) {
        if (t->ComponentIndex == c && t->ComponentSubIndex == j)
            return t;
        last = t;
    }
    PTrack t = CreateTrack(c, j, Configuration);
    if (last)
        last->NextTrackPtr = t;
    else
        Root = t;
    created = true;
    return t;
}

uint8_t decodeBlock(PTrack& Root, const TZEMT_Configuration& Configuration, const TCycleComponentList& List,
                    TByteSpan Block, ComponentDecoders& decoders)
{
    const TDateTime stamp = blockTimeStamp(Block);
    TGlobalPosition position;
    // Device type 1 blocks carry no position, so GPS_Status 255 marks it as absent. Other devices
    // decode the position from offset 7, and their component records start at 27 instead of 7.
    if (Configuration.ZEMT_ModuleID.DeviceType == 1)
        position.GPS_Status = 255;
    else
        DecodeGlobalPosition(Block, 7, byteOrderOf(Configuration), position);

    for (int k = 0; k < List.Count && k < MaxComponents; ++k) {
        const TCycleComponentEntry& entry = List.Entries[k];
        std::array<TResult, StatusInputTrackCount> results;
        PTrackValue chain = nullptr;
        const int n = decoders.results(entry, Block, results, chain);
        PTrackValue node = chain;
        // j is the track's sub-index and is capped at MaxValuesPerRecord. A spectrometer chain
        // shorter than its count ends the loop early.
        for (int j = 0; j < n && j < MaxValuesPerRecord; ++j) {
            if (chain && !node)
                break;
            bool created = false;
            PTrack track = findOrCreateTrack(Root, entry.EntryIndex, uint8_t(j), Configuration, created);
            // Root is non-nil here because findOrCreateTrack has just set or found a track.
            PTrackValue value = valueStore(*Root).allocate();
            value->TimeStamp = stamp;
            value->GlobalPosition = position;
            value->Result = chain ? node->Result : results[size_t(j)];
            value->Result.MeanValue = finiteOrMarker(value->Result.MeanValue);
            value->Result.Maximum = finiteOrMarker(value->Result.Maximum);
            value->Result.Minimum = finiteOrMarker(value->Result.Minimum);
            // The value shares the chain node's raw record pointer, which is why only the nodes,
            // not the raw records, are released after the loop.
            value->BasicData = chain ? node->BasicData : nullptr;
            if (chain)
                node = node->NextValue;
            // LastValuePtr makes each append constant-time instead of walking the track's values.
            if (track->LastValuePtr)
                track->LastValuePtr->NextValue = value;
            else
                track->FirstValuePtr = value;
            track->LastValuePtr = value;
            // A new track takes its extremes from its first value, and later values only widen
            // them. Maxima 3, 7, 5 leave TotalMaximum at 7.
            if (created) {
                track->FirstTimeStamp = track->LastTimeStamp = stamp;
                track->TotalMaximum = value->Result.Maximum;
                track->TotalMinimum = value->Result.Minimum;
            } else {
                track->LastTimeStamp = stamp;
                if (value->Result.Maximum > track->TotalMaximum)
                    track->TotalMaximum = value->Result.Maximum;
                if (value->Result.Minimum < track->TotalMinimum)
                    track->TotalMinimum = value->Result.Minimum;
            }
        }
        // Every node of a chain shares one raw record, and the first node always became a track value,
        // so the raw record lives on with the track.
        FreeValueList(chain);
    }
    // The result is 0 in every case; an impossible date leaves by EDateFormatException instead.
    return 0;
}

// Reads the file in large pieces into one fixed buffer and hands out one 128-byte record at a time.
class RecordReader {
public:
    explicit RecordReader(QIODevice& file)
        : m_file(file)
    {
        // A small file needs no large buffer.
        const qint64 size = file.isSequential() ? 0 : file.size();
        // A file under 1 MiB gets a buffer of its size plus one record, so a 1000-byte file gets
        // 1128 bytes. Larger files, and sequential devices whose size reads as 0, get 1 MiB.
        m_buffer.resize(size > 0 && size < (1 << 20) ? size_t(size) + DataFileRecordSize : size_t(1) << 20);
    }
    // Nil at the end of the file or when a whole record cannot be read.
    const uint8_t* next()
    {
        // When less than one record remains, the unread tail moves to the front and reading
        // refills the buffer until it is full or read returns no more. A returned pointer is valid
        // only until the next call, which may move the buffer's contents.
        if (m_pos + DataFileRecordSize > m_end) {
            const size_t rest = m_end - m_pos;
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, rest);
            m_pos = 0;
            m_end = rest;
            while (m_end < m_buffer.size()) {
                const qint64 n = m_file.read(reinterpret_cast<char*>(m_buffer.data()) + m_end,
                                             qint64(m_buffer.size() - m_end));
                if (n <= 0)
                    break;
                m_end += size_t(n);
            }
            // Fewer than 128 bytes left means the end of the data; a trailing partial record is
            // dropped.
            if (m_end < DataFileRecordSize)
                return nullptr;
        }
        const uint8_t* r = m_buffer.data() + m_pos;
        m_pos += DataFileRecordSize;
        return r;
    }

private:
    QIODevice& m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
};

} // namespace

bool SameComponentName(const QString& A, const QString& B)
{
    const QString spec = QStringLiteral("SPEC");
    // Names that do not both start with SPEC must match exactly.
    if (!(A.startsWith(spec) && B.startsWith(spec)))
        return A == B;
    auto normalise = [](QString s) {
        // A space at index 4 is removed, and only the one character after it is kept. An
        // underscore at index 5 cuts the name there. "SPEC A_1" becomes "SPEC" + "A" = "SPECA",
        // and "SPECA_1" is cut to "SPECA", so the two match.
        if (s.size() >= 5 && s[4] == QLatin1Char(' '))
            s = s.left(4) + s.mid(5, 1);
        if (s.size() >= 6 && s[5] == QLatin1Char('_'))
            s = s.left(5);
        return s;
    };
    return normalise(A) == normalise(B);
}

uint16_t BuildCycleComponentList(const TDataHeader& Header, const TZEMT_Configuration& Configuration,
                                 TCycleComponentList& List)
{
    // Records start at 7 for device type 1 and at 27 for the others, matching the position data
    // decodeBlock reads only for the latter.
    uint16_t start = Configuration.ZEMT_ModuleID.DeviceType == 1 ? 7 : 27;
    List.Count = 0;
    for (int j = 0; j < componentLimit(Configuration); ++j) {
        if (!availabilityBit(Header.Availability0to31, Header.Availability32to61, j))
            continue;
        const TComponentInformation& c = Configuration.ZEMT_Components[j];
        // The sign of the declared record size is ignored.
        const uint16_t size = uint16_t(std::abs(int(c.ComponentDataRecordSize)));
        List.Entries[List.Count++] = {uint8_t(j), c.ComponentType, start, size};
        // Positions accumulate in index order. For device type 2 with components 0 (size 10) and 3
        // (size 6) available, the positions are 27 and 37 and the block length is 43.
        start = uint16_t(start + size);
    }
    return start;
}

uint8_t DecodeDataBlock(PTrack& Root, const TZEMT_Configuration& Configuration, const TCycleComponentList& List,
                        TByteSpan Block)
{
    // A fresh decoder set per call means configurations are decoded again on every call, unlike
    // the reader, which keeps one set for the whole file.
    ComponentDecoders decoders(Configuration);
    return decodeBlock(Root, Configuration, List, Block, decoders);
}

PTrackValue DecodeComponentValues(const TCycleComponentEntry& Entry, const TZEMT_Configuration& Configuration,
                                  TByteSpan Block, uint8_t& Count)
{
    ComponentDecoders decoders(Configuration);
    return decoders.values(Entry, Block, Count);
}

void GetComponentTrackNames(uint8_t ComponentIndex, uint8_t SubIndex, const TZEMT_Configuration& Configuration,
                            QString& Name, QString& Unit)
{
    // The outputs are cleared first, so an index out of range or an unknown type leaves both texts
    // empty.
    Name.clear();
    Unit.clear();
    if (ComponentIndex >= MaxComponents)
        return;
    const TComponentInformation& c = Configuration.ZEMT_Components[ComponentIndex];
    ComponentDecoders decoders(Configuration);
    const auto& decoded = decoders.configuration(ComponentIndex, c.ComponentType);
    switch (c.ComponentType) {
    case ctAIN08:
    case ctAIN12:
    case ctCNT16:
    case ctBinary16:
        GetSensorTrackNames(std::get<TSensorConfiguration>(decoded), Name, Unit);
        break;
    case ctDIN:
        GetStatusInputTrackNames(SubIndex, std::get<TStatusInputConfiguration>(decoded), Name, Unit);
        break;
    case ctSPEC64:
        GetSpectrumTrackName(SubIndex, c.ComponentRevision, std::get<TSpectrometerConfiguration>(decoded), Name, Unit);
        break;
    case ctVREG:
        GetVREGTrackNames(std::get<TVREG_Configuration>(decoded), Name, Unit);
        break;
    case ctTransmitter:
        GetTransmitterTrackNames(std::get<TTransmitterConfiguration>(decoded), Name, Unit);
        break;
    default:
        break;
    }
}

PTrack CreateTrack(uint8_t ComponentIndex, uint8_t SubIndex, const TZEMT_Configuration& Configuration)
{
    auto* t = new TTrack;
    t->ComponentIndex = ComponentIndex;
    t->ComponentSubIndex = SubIndex;
    // These style defaults hold only until AssignTrackStyles replaces the style of every track at
    // the end of a successful reading.
    t->BasicData = true;
    t->Visible = true;
    t->Grid = false;
    t->Style.LineColor = 0;
    t->Style.LineWidth = 1;
    t->Style.ScaleMinimum = -100;
    t->Style.ScaleMaximum = 100;
    t->TotalMaximum = 0;
    t->TotalMinimum = 0;
    t->ConfidenceInterval = 1.0;

    const TZEMT_ModuleID& id = Configuration.ZEMT_ModuleID;
    const TZEMT_ModuleInfo& info = Configuration.ZEMT_ModuleInfo;
    const QString componentName = ComponentIndex < MaxComponents
        ? CodePageStringToText(id.Language, Configuration.ZEMT_Components[ComponentIndex].ComponentName)
        : QString();
    const QString sep = QStringLiteral(", ");
    // The origin text joins module version, serial number, software version, module name,
    // configuration name and component name with ", ". An out-of-range component index contributes
    // an empty name.
    t->TrackOrigin = GetModuleVersionText(id.DeviceType) + sep + translated(QStringLiteral("SN")) + QLatin1Char(':')
        + QString::number(id.DeviceNumber) + sep + translated(QStringLiteral("SV")) + QLatin1Char(':')
        + QString::number(id.SoftwareVersion) + sep + translated(info.ModuleName) + sep
        + translated(info.ConfigurationName) + sep + translated(componentName);
    GetComponentTrackNames(ComponentIndex, SubIndex, Configuration, t->TrackValue, t->TrackUnit);
    return t;
}

void FreeValueList(PTrackValue Head)
{
    // Each node is released with delete, so only chains built with new belong here; nodes from a
    // store go with the store.
    while (Head) {
        PTrackValue next = Head->NextValue;
        delete Head;
        Head = next;
    }
}

void FreeTrackList(PTrack& Root)
{
    // Root may be the reader's own variable: take the list first, then forget it everywhere.
    PTrack list = Root;
    Root = nullptr;
    if (list == lastTrackList)
        lastTrackList = nullptr;
    // The values of the list's store go with the store; a value appended from elsewhere is released on its
    // own. The root carries the store, but any track that carries one is honoured.
    std::vector<std::unique_ptr<TTrackValueArena>> stores;
    for (PTrack t = list; t; t = t->NextTrackPtr)
        if (t->ValueArena)
            stores.emplace_back(std::exchange(t->ValueArena, nullptr));
    const auto inStore = [&stores](PTrackValue v) {
        return std::any_of(stores.begin(), stores.end(), [v](const auto& s) { return s->contains(v); });
    };
    // The values of one spectrometer record share its raw record: release each raw record once.
    std::unordered_set<PBasicData> raw;
    while (list) {
        PTrack next = list->NextTrackPtr;
        for (PTrackValue v = list->FirstValuePtr; v;) {
            PTrackValue nv = v->NextValue;
            if (v->BasicData)
                raw.insert(v->BasicData);
            if (!inStore(v))
                delete v;
            v = nv;
        }
        delete list;
        list = next;
    }
    // Raw records are deleted only after every track's values have been walked, so a record shared
    // by several values is deleted exactly once.
    for (PBasicData b : raw)
        delete b;
    // The stores go last, when no chain leads into them any more.
}

void InitTrackColors(TTrackPalette& Palette)
{
    // AssignTrackStyles cycles through these eight colours by track index.
    Palette.Count = 8;
    Palette.Colors = {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x800000, 0xFF00FF, 0x000080, 0x008080};
}

void AssignTrackStyles(PTrack Root, const TZEMT_ModuleID& ModuleID)
{
    TTrackPalette palette;
    InitTrackColors(palette);
    int i = 0;
    for (PTrack t = Root; t; t = t->NextTrackPtr, ++i) {
        // Only the first track draws the grid, and indexes run from 0 in list order.
        t->Grid = i == 0;
        t->TrackIndex = uint16_t(i);
        t->Visible = true;
        TTrackStyle stored;
        // Without a settings cache every track gets the default style and nothing is stored.
        if (DMStyleConfig)
            stored = DMStyleConfig->getStyle(ModuleID, t, true);
        if (stored.Valid) {
            t->Style = stored;
            t->Visible = stored.Visible;
            continue;
        }
        TTrackStyle s;
        // Default styles alternate the axis, even indexes on side 0 and odd on side 1, and scale
        // to the track's extremes.
        s.YAxisPosition = (i % 2) ? 1 : 0;
        s.ScaleMinimum = t->TotalMinimum;
        s.ScaleMaximum = t->TotalMaximum;
        s.AutoScale = true;
        s.LineStyle = 0;
        s.LineColor = palette.Colors[i % palette.Count];
        s.LineWidth = 1;
        s.Valid = true;
        s.Visible = t->Visible;
        s.SmoothRange = 0;
        s.CalculateIntegral = false;
        t->Style = s;
        if (DMStyleConfig)
            DMStyleConfig->setStyle(ModuleID, t, s);
    }
}

uint8_t LoadDataFile(const QString& Folder, const QString& FileName, PComponentInformation Reference,
                     TZEMT_Configuration& Configuration, PTrack& TrackList)
{
    // Setting the folder changes the whole process's current folder, and FileName is then resolved
    // against it.
    if (!Folder.isEmpty() && !QDir::setCurrent(Folder))
        throw EInOutError(QStringLiteral("Cannot open folder %1").arg(Folder));

    // The earlier list is released before the open, so even a file that cannot be opened
    // invalidates the root of the previous reading.
    FreeTrackList(lastTrackList);
    TrackList = nullptr;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return ReaderCannotOpen;
    return LoadDataFromDevice(file, Reference, Configuration, TrackList);
}

uint8_t LoadDataFromDevice(QIODevice& file, PComponentInformation Reference, TZEMT_Configuration& Configuration,
                           PTrack& TrackList)
{
    // The first nonzero code sticks: expect returns nil once it is set, so every later header step
    // is skipped.
    uint8_t code = 0;
    FreeTrackList(lastTrackList);
    TrackList = nullptr;
    RecordReader records(file);
    PTrack root = nullptr;

    // Header records.
    auto expect = [&](uint8_t type) -> const uint8_t* {
        if (code != 0)
            return nullptr;
        const uint8_t* r = records.next();
        if (!r) {
            code = ReaderCannotRead;
            return nullptr;
        }
        if (r[0] != type) {
            code = ReaderUnexpectedRecord;
            return nullptr;
        }
        return r;
    };
    auto span = [](const uint8_t* r) { return TByteSpan(r, DataFileRecordSize); };

    // The first record must be the module ID. Its absence or a wrong type both give
    // ReaderCannotRead, not ReaderUnexpectedRecord.
    if (const uint8_t* r = records.next(); !r || r[0] != recModuleID)
        code = ReaderCannotRead;
    else
        Configuration.ZEMT_ModuleID = DecodeModuleID(span(r));
    // The byte order is read after the module ID. If that record failed, it comes from whatever
    // module ID the caller's Configuration already held.
    const uint8_t order = byteOrderOf(Configuration);
    if (const uint8_t* r = expect(recModuleInformation))
        Configuration.ZEMT_ModuleInfo = DecodeModuleInfo(span(r), Configuration.ZEMT_ModuleID.Language, order);
    TDataInfo info;
    if (const uint8_t* r = expect(recDataInfo))
        info = DecodeDataInfo(span(r));
    const int components = componentLimit(Configuration);
    for (int i = 0; i < components && code == 0; ++i) {
        if (!availabilityBit(info.Availability0to31, info.Availability32to61, i))
            continue;
        if (const uint8_t* r = expect(recComponentInformation)) {
            TComponentInformation& c = Configuration.ZEMT_Components[i];
            c = DecodeComponentInformation(span(r), order);
            // Status inputs deliver three tracks and every other type one.
            c.NumberOfDataTracks = c.ComponentType == ctDIN ? 3 : 1;
        }
    }
    for (int i = 0; i < components && code == 0; ++i) {
        if (!availabilityBit(info.Availability0to31, info.Availability32to61, i))
            continue;
        TComponentInformation& c = Configuration.ZEMT_Components[i];
        // The flag comes from the file's own component record, read before a reference can replace
        // it, so the file alone decides whether an extended record follows.
        const bool hasExtended = (c.ComponentAvailability & 0x80) != 0;
        const uint8_t* r = expect(recConfigurationBlock);
        if (!r)
            break;
        CopyShortStringBytes(std::min<uint8_t>(c.ComponentConfigurationBlockSize, ComponentBlockSize), span(r),
                             c.ComponentConfiguration);
        bool keepExtended = false;
        // The reference replaces the whole component, including the block just copied. When the
        // reference has its own extended block, the file's extended record is still read to stay
        // in step with the file, but it is not copied.
        if (Reference
            && SameComponentName(QString::fromLatin1(c.ComponentName), QString::fromLatin1(Reference->ComponentName))) {
            c = *Reference;
            keepExtended = (Reference->ComponentAvailability & 0x80) != 0;
        }
        if (hasExtended) {
            // The record carries the whole extended block; its size has nothing to do with the size of
            // the main block (a 100-byte main block would cut off the end of a spectrometer's peak list).
            const uint8_t* x = expect(recExtConfigurationBlock);
            if (x && !keepExtended)
                CopyShortStringBytes(ComponentBlockSize, span(x), c.ExtComponentConfiguration);
        }
    }

    // Data records. Any failure other than an impossible date leaves the reader without leaving a list
    // behind.
    if (code == 0) try {
        // One decoder set for the whole file, so each component's configuration is decoded only
        // once.
        ComponentDecoders decoders(Configuration);
        std::vector<uint8_t> block; // sized when the first block starts
        TCycleComponentList list;
        bool headerSeen = false;
        uint16_t length = 0;
        // No block is open before the first start record: stray continuations are ignored.
        int32_t counter = BlockBufferSize + 1;
        while (const uint8_t* r = records.next()) {
            const uint8_t type = r[0];
            if (type == recDataHeader) {
                length = BuildCycleComponentList(DecodeDataHeader(span(r)), Configuration, list);
                headerSeen = true;
                continue;
            }
            if (type == recDataBlockStart) {
                if (block.empty())
                    block.resize(BlockBufferSize);
                counter = 0;
                // A start record supplies up to 127 bytes from record bytes 1 to 127. For length
                // 300, the start gives 127, a continuation 254, and the next continuation the last
                // 46, reaching 300.
                while (counter < length && counter < 127) {
                    block[counter] = r[1 + counter];
                    ++counter;
                }
            } else if (type == recDataBlockContinuation) {
                if (block.empty()) {
                    // No block has started yet: nothing to continue.
                } else if (counter == length) {
                    counter = length + 1;
                } else {
                    for (int k = 1; k <= 127 && counter < length && counter < BlockBufferSize; ++k)
                        block[counter++] = r[k];
                }
            } else {
                code = ReaderUnexpectedRecord;
                break;
            }
            // Records before the first data header have no block length to fill.
            if (headerSeen && counter == length) {
                try {
                    decodeBlock(root, Configuration, list, TByteSpan(block.data(), length), decoders);
                } catch (const EDateFormatException&) {
                    // The block's values are lost; the reading goes on.
                }
            }
        }
    } catch (...) {
        FreeTrackList(root);
        throw;
    }

    // A failed reading releases the list, which also sets root to nil, so nil is both recorded and
    // returned.
    if (code != 0)
        FreeTrackList(root);
    else
        AssignTrackStyles(root, Configuration.ZEMT_ModuleID);
    // Remembering the list lets the next reading release it.
    lastTrackList = root;
    TrackList = root;
    return code;
}
