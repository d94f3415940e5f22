/*
 * Turns two points into a line's gain and offset, and a line back into two points, and builds the
 * texts the two-point dialogs show. TwoPointToCoefficients and Calibrate use the same formula but
 * treat edge cases differently. The first gives slope 0 for equal signals and clamps to single
 * range via toSingle. Calibrate refuses equal X and out-of-range results with a message and leaves
 * its outputs unchanged. TwoPointView goes the other way, evaluating A1·signal + A0 at the limits
 * that RangeLimitValue reads from their texts.
 */
#include "TwoPointCalibration.h"

#include "Format.h"

#include <QRegularExpression>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// A double as a single: beyond the single range it becomes infinite rather than undefined.
float toSingle(double Value)
{
    // Compared against FLT_MAX rather than cast directly, since converting a double outside the
    // float range is undefined behaviour; e.g. 1e39 gives +infinity here.
    constexpr double largest = std::numeric_limits<float>::max();
    if (Value > largest)
        return std::numeric_limits<float>::infinity();
    if (Value < -largest)
        return -std::numeric_limits<float>::infinity();
    return float(Value);
}

// Rejects NaN and ±infinity as well as magnitudes over FLT_MAX; e.g. 3.5e38 fails, 3.4e38 passes.
bool fitsSingle(double Value) { return std::isfinite(Value) && std::fabs(Value) <= FLT_MAX; }

QString general(double Value, int Precision) { return FloatToStrF(Value, TFloatFormat::General, Precision, 0); }

} // namespace

TLinearCoefficients TwoPointToCoefficients(double SignalLo, double SignalHi, double RangeLo, double RangeHi)
{
    // Equal signals would divide by zero; slope 0 makes A0 equal RangeLo, e.g. (5, 5, 3, 9) gives
    // A1 0 and A0 3.
    const double a1 = SignalHi == SignalLo ? 0.0 : (RangeHi - RangeLo) / (SignalHi - SignalLo);
    // A0 comes from the unrounded double slope, so rounding to single happens once for each
    // coefficient; e.g. 4..20 to 0..32 gives a1 = 32 / 16 = 2 and a0 = 0 - 2·4 = -8.
    const double a0 = RangeLo - a1 * SignalLo;
    TLinearCoefficients c;
    c.A1 = toSingle(a1);
    c.A0 = toSingle(a0);
    return c;
}

bool RangeLimitValue(const QString& Text, double& Value)
{
    // Anchored: one to three digits, a caret, one to three digits, nothing more. Being static, it
    // is compiled once; "2^15" gives 32768.
    static const QRegularExpression power(QStringLiteral("^([0-9]{1,3})\\^([0-9]{1,3})$"));
    const QRegularExpressionMatch m = power.match(Text);
    if (m.hasMatch()) {
        const double v = std::pow(m.captured(1).toDouble(), m.captured(2).toDouble());
        // A power too large for a double, e.g. 999^999, is refused and Value is not written.
        if (!std::isfinite(v))
            return false;
        Value = v;
        return true;
    }
    // Texts that are not a power, including "" and "2^", fall through to the ordinary number
    // parse.
    return TryStrToFloat(Text, Value);
}

TTwoPointView TwoPointView(const QString& LowerLimitText, const QString& UpperLimitText, float A0, float A1)
{
    TTwoPointView view;
    double lo = 0, hi = 1;
    // Both limits are reset even when only the upper one fails, because lo may already hold the
    // lower limit; e.g. "0" and "many" give 0 and 1.
    if (!RangeLimitValue(LowerLimitText, lo) || !RangeLimitValue(UpperLimitText, hi)) {
        lo = 0;
        hi = 1;
    }
    view.SignalLo = lo;
    view.SignalHi = hi;
    // Evaluated in double from the single coefficients, so the result is not rounded back to
    // single; e.g. A1 2, A0 -8 at signal 20 gives 32.
    view.RangeLo = double(A1) * lo + double(A0);
    view.RangeHi = double(A1) * hi + double(A0);
    view.SignalLoText = FloatToStr(lo);
    view.SignalHiText = FloatToStr(hi);
    view.RangeLoText = FloatToStrF(view.RangeLo, TFloatFormat::Fixed, 10, 5);
    view.RangeHiText = FloatToStrF(view.RangeHi, TFloatFormat::Fixed, 10, 5);
    return view;
}

namespace TwoPointCalibration {

QString Calibrate(const QString& X1Text, const QString& Y1Text, const QString& X2Text, const QString& Y2Text,
                  TPoints& Points, double& Gain, double& Offset)
{
    // Pairs each text with its destination so the loop reads X1, Y1, X2, Y2 in that order and
    // stops at the first bad text. Points read before it stay written.
    const std::pair<const QString*, double*> fields[] = {
        {&X1Text, &Points.X1}, {&Y1Text, &Points.Y1}, {&X2Text, &Points.X2}, {&Y2Text, &Points.Y2}};
    for (const auto& [text, value] : fields)
        if (const std::optional<double> number = DecimalNumber(*text))
            *value = *number;
        else
            return QStringLiteral("'%1' is not a valid floating point value").arg(*text);
    // Two points with one X give no line: refused, where the division would give an infinite gain.
    if (Points.X2 == Points.X1)
        return QStringLiteral("Floating point division by zero");
    const double gain = (Points.Y2 - Points.Y1) / (Points.X2 - Points.X1);
    // Offset from the second point, so that (X2, Y2) lies on the line; e.g. (100, 250) and (200,
    // 450) give gain 2 and offset 450 - 2·200 = 50.
    const double offset = Points.Y2 - gain * Points.X2;
    // Both go back as single-precision values.
    if (!fitsSingle(gain) || !fitsSingle(offset))
        return QStringLiteral("Floating point overflow");
    // Outputs are written only after every check has passed.
    Gain = gain;
    Offset = offset;
    return QString();
}

TOpening GetCalibration(const QString& XValue, const QString& YValue, const QString& XUnit, const QString& YUnit,
                        double PresetX1, double PresetX2, double PresetY1, double PresetY2, float CalculatedGain,
                        float CalculatedOffset)
{
    const auto caption = [](const QString& value, const QString& unit, const char* point) {
        return value + QStringLiteral(" [") + unit + QStringLiteral("] ") + QLatin1String(point);
    };
    TOpening o;
    o.X1Label = caption(XValue, XUnit, "P1");
    o.X2Label = caption(XValue, XUnit, "P2");
    o.Y1Label = caption(YValue, YUnit, "P1");
    o.Y2Label = caption(YValue, YUnit, "P2");
    // Eight significant digits; e.g. 1000/3 shows as 333.33333.
    o.X1Text = general(PresetX1, 8);
    o.X2Text = general(PresetX2, 8);
    o.Y1Text = general(PresetY1, 8);
    o.Y2Text = general(PresetY2, 8);
    o.GainText = general(CalculatedGain, 8);
    o.OffsetText = general(CalculatedOffset, 8);
    // Taken from the floats, not from the eight-digit texts, which can lose digits; e.g.
    // 0.0123456789f shows as 0.012345679.
    o.Gain = CalculatedGain;
    o.Offset = CalculatedOffset;
    return o;
}

// Seven significant digits; e.g. 300/1685 shows as 0.1780415.
QString ResultText(double Value) { return general(Value, 7); }

} // namespace TwoPointCalibration
