// Polynomial, power-law and slope fits, and the solver beneath them.
#include "CurveFit.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The message of the EMathError that Action raises, or "(none)".
template <typename F>
QString mathError(F action)
{
    // Only EMathError is caught; any other exception leaves through the caller, and a normal
    // return yields the marker text.
    try {
        action();
    } catch (const EMathError& e) {
        return e.message();
    }
    return QStringLiteral("(none)");
}

// Two points and two terms leave no residual: slope (5 - 1) / (2 - 0) = 2 and intercept 1, so SSE
// is 0 and the correlation is exactly 1.
TEST(PolyFit, AStraightLineThroughTwoPoints)
{
    const double x[] = {0, 2};
    const double y[] = {1, 5};
    double coef[2] = {};
    double r = -1;
    PolyFit(x, y, coef, r, 2, 2);
    EXPECT_NEAR(coef[0], 1, 1e-12);
    EXPECT_NEAR(coef[1], 2, 1e-12);
    EXPECT_DOUBLE_EQ(r, 1);
}

TEST(PolyFit, CorrelationOfAScatteredLine)
{
    // Line -0.1 + 0.9x; residuals -0.1, -0.2, 0.7, -0.4: SSE 0.7; Syy = 11 - 25/4 = 4.75.
    const double x[] = {0, 1, 2, 3};
    const double y[] = {0, 1, 1, 3};
    double coef[2] = {};
    double r = 0;
    PolyFit(x, y, coef, r, 4, 2);
    EXPECT_NEAR(coef[0], -0.1, 1e-12);
    EXPECT_NEAR(coef[1], 0.9, 1e-12);
    EXPECT_NEAR(r, std::sqrt(1 - 0.7 / 4.75), 1e-12);

    // Every y the same: Syy is 0 and the correlation 1.
    const double flat[] = {2, 2, 2};
    // With NPoints 3 only the first three x (0, 1, 2) are read, paired with the three equal y.
    PolyFit(x, flat, coef, r, 3, 2);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_NEAR(coef[0], 2, 1e-12);
    EXPECT_NEAR(coef[1], 0, 1e-12);
}

TEST(PolyFit, ExactPointsGiveTheirPolynomialBack)
{
    // Each list holds the coefficients from the constant term up, the order in which PolyFit
    // writes Coef.
    const std::vector<std::vector<double>> polynomials = {
        {3, -2},
        {3, -2, 0.5},
        {-1, 0.25, 0, 0.125},
        {10, 1, -1, 0.5, -0.0625},
        {0.001, 0.0005, 1e-7}, // a small energy calibration
    };
    for (const auto& p : polynomials) {
        const int terms = int(p.size());
        std::vector<double> x;
        std::vector<double> y;
        // Three points more than terms make the system overdetermined yet exact; for three terms x
        // runs -2, -0.5, 1, 2.5, 4, 5.5.
        for (int k = 0; k < terms + 3; ++k) {
            const double xk = k * 1.5 - 2;
            double yk = 0;
            // Horner's rule from the highest power down.
            for (int j = terms - 1; j >= 0; --j)
                yk = yk * xk + p[size_t(j)];
            x.push_back(xk);
            y.push_back(yk);
        }
        // Filled with 99 so that any coefficient PolyFit leaves unwritten shows as a failure.
        std::vector<double> coef(size_t(terms), 99);
        double r = 0;
        PolyFit(x, y, coef, r, int(x.size()), terms);
        for (int j = 0; j < terms; ++j)
            EXPECT_NEAR(coef[size_t(j)], p[size_t(j)], 1e-8 * (1 + std::fabs(p[size_t(j)]))) << terms << " terms, coef " << j;
        EXPECT_NEAR(r, 1, 1e-9) << terms << " terms";
    }
}

TEST(PolyFit, FailuresLeaveTheResultsAlone)
{
    // The first two points are (0, 1) and (2, 5); from index 2 on, three points share x = 1 with y
    // 1, 2, 3.
    const double x[] = {0, 2, 1, 1, 1};
    const double y[] = {1, 5, 1, 2, 3};
    // Every output starts at 7, so a failing fit that wrote anything before raising would show
    // here.
    double coef[3] = {7, 7, 7};
    double r = 7;
    const struct {
        const char* what;
        int points;
        int terms;
        int firstPoint;
        const char* message;
    } cases[] = {
        {"no term", 2, 0, 0, "PolyFit called with less than one term"},
        {"no term and one point", 1, -1, 0, "PolyFit called with less than one term"},
        {"one point", 1, 2, 0, "PolyFit called with less than two points"},
        // Three terms through two points: after two steps no pivot is left, the previous one is kept
        // and the third column is never used.
        {"three terms through two points", 2, 3, 0, "Error in GaussJordan: matrix is singular"},
        // Three points at one x: the repeated pivot column is met again in the third search.
        {"three points at one x", 3, 3, 2, "Error in GaussJordan2: matrix is singular"},
    };
    for (const auto& c : cases) {
        // firstPoint moves the start of both spans; the case starting at 2 sees only the three
        // points at x = 1.
        const std::span<const double> xs(x + c.firstPoint, 5 - size_t(c.firstPoint));
        const std::span<const double> ys(y + c.firstPoint, 5 - size_t(c.firstPoint));
        // Comparing the whole message tells the argument checks of PolyFit apart from the two
        // singular messages of the solver.
        EXPECT_EQ(mathError([&] { PolyFit(xs, ys, coef, r, c.points, c.terms); }), QString::fromLatin1(c.message))
            << c.what;
        EXPECT_EQ(coef[0], 7) << c.what;
        EXPECT_EQ(coef[2], 7) << c.what;
        EXPECT_EQ(r, 7) << c.what;
    }
}

TEST(GaussJordan, SolvesAndInvertsWithRowAndColumnExchanges)
{
    // [[2,1],[1,3]] s = [3,5]: s = (0.8, 1.4); the inverse is [[3,-1],[-1,2]] / 5.
    TMatrix a = {{2, 1}, {1, 3}};
    std::vector<double> b = {3, 5};
    std::vector<double> s;
    bool singular = true;
    GaussJordan(a, b, s, 2, singular);
    EXPECT_FALSE(singular);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0], 0.8, 1e-15);
    EXPECT_NEAR(s[1], 1.4, 1e-15);
    // The inverse entry by entry: 3/5 = 0.6, -1/5 = -0.2, 2/5 = 0.4.
    EXPECT_NEAR(a[0][0], 0.6, 1e-15);
    EXPECT_NEAR(a[0][1], -0.2, 1e-15);
    EXPECT_NEAR(a[1][0], -0.2, 1e-15);
    EXPECT_NEAR(a[1][1], 0.4, 1e-15);

    // The second pivot (2 at row 0, column 1) makes rows and columns change places.
    TMatrix p = {{0, 2, 0}, {1, 0, 0}, {0, 0, 4}};
    std::vector<double> pb = {2, 3, 8};
    GaussJordan(p, pb, s, 3, singular);
    // From 2*s1 = 2, s0 = 3 and 4*s2 = 8, s = (3, 1, 2); all values are exact binary fractions, so
    // EXPECT_EQ needs no tolerance, for the inverse too.
    EXPECT_EQ(s, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(p, (TMatrix{{0, 1, 0}, {0.5, 0, 0}, {0, 0, 0.25}}));
}

TEST(GaussJordan, AMatrixWithoutAnyPivotIsSingular)
{
    // An all-zero matrix of each size from 1 to 3 must set Singular, keep the earlier Solution
    // {42} and leave only finite values in A.
    for (int n = 1; n <= 3; ++n) {
        TMatrix a(size_t(n), std::vector<double>(size_t(n), 0.0));
        std::vector<double> b(size_t(n), 1.0);
        std::vector<double> s = {42};
        bool singular = false;
        EXPECT_EQ(mathError([&] { GaussJordan(a, b, s, n, singular); }),
                  QStringLiteral("Error in GaussJordan2: matrix is singular"))
            << n;
        EXPECT_TRUE(singular) << n;
        EXPECT_EQ(s, std::vector<double>{42}) << n;
        for (const auto& row : a)
            for (double v : row)
                EXPECT_TRUE(std::isfinite(v)) << n;
    }
}

TEST(BuildNormalEquations, SumsOfProducts)
{
    // Rows are points with columns 1 and x: A = [[1+1, 2+3], [2+3, 4+9]] and B = [1+2, 1*2+2*3] =
    // [3, 8].
    const TMatrix m = {{1, 2}, {1, 3}};
    const double y[] = {1, 2};
    TMatrix a;
    std::vector<double> b;
    BuildNormalEquations(m, y, a, b, 2, 2);
    EXPECT_EQ(a, (TMatrix{{2, 5}, {5, 13}}));
    EXPECT_EQ(b, (std::vector<double>{3, 8}));
}

TEST(PowerFit, ExactPowerLawsGiveTheirExponentBack)
{
    const struct {
        double a, b;
    } laws[] = {{2.5, 1.7}, {0.04, -0.85}, {1, 0}, {1200, -1.25}};
    for (const auto& law : laws) {
        // Arrays of 33 values, of which count says how many are fitted; x runs from 60 to 60 *
        // 1.5^8, about 1538.
        std::array<double, 33> x{};
        std::array<double, 33> y{};
        const int count = 9;
        for (int k = 0; k < count; ++k) {
            x[size_t(k)] = 60 * std::pow(1.5, k); // 60 keV to 1.5 MeV
            y[size_t(k)] = law.a * std::pow(x[size_t(k)], law.b);
        }
        float a = 0;
        float b = 0;
        PowerFit(x, y, count, a, b);
        // A and B come back as float, so A is checked to a relative 1e-5 and B to an absolute
        // 1e-6.
        EXPECT_NEAR(a, law.a, law.a * 1e-5) << law.a << " " << law.b;
        EXPECT_NEAR(b, law.b, 1e-6) << law.a << " " << law.b;
    }
}

TEST(PowerFit, ValuesOfZeroOrLessHaveNoLogarithm)
{
    // good holds 1, 2, 4 followed by 30 zeros, which counts of 3 or fewer leave outside the fit.
    const std::array<double, 33> good = {1, 2, 4};
    const struct {
        const char* what;
        std::array<double, 33> x, y;
        int count;
        const char* message;
    } cases[] = {
        {"a y of 0", good, {1, 0, 4}, 3, "PowerFit called with a value of 0 or less"},
        {"a negative x", {1, -2, 4}, good, 3, "PowerFit called with a value of 0 or less"},
        {"not a number", {1, std::numeric_limits<double>::quiet_NaN(), 4}, good, 3,
         "PowerFit called with a value of 0 or less"},
        {"no points", good, good, 0, "PolyFit called with less than two points"},
        {"one point", good, good, 1, "PolyFit called with less than two points"},
        {"more than the arrays hold", good, good, 34, "PowerFit called with more points than given"},
    };
    for (const auto& c : cases) {
        float a = 7;
        float b = 7;
        // Counts of 0 and 1 end in the PolyFit message, so they reach the polynomial fit; a NaN
        // fails the test of being above 0 as a real 0 does, and 34 is one more than the arrays
        // hold.
        EXPECT_EQ(mathError([&] { PowerFit(c.x, c.y, c.count, a, b); }), QString::fromLatin1(c.message)) << c.what;
        EXPECT_EQ(a, 7) << c.what;
        EXPECT_EQ(b, 7) << c.what;
    }
}

TEST(SlopeThroughPoint, LeastSquaresThroughTheGivenPoint)
{
    // Through (1, 2): dx 1, 2 and dy 2, 4 give 10 / 5.
    const double x[] = {2, 3};
    const double y[] = {4, 6};
    float slope = 0;
    SlopeThroughPoint(1, 2, x, y, 2, slope);
    EXPECT_FLOAT_EQ(slope, 2);
    // dx 1, -1, 2 and dy 1, 0, 5: (1 + 0 + 10) / (1 + 1 + 4).
    const double x3[] = {1, -1, 2};
    const double y3[] = {1, 0, 5};
    SlopeThroughPoint(0, 0, x3, y3, 3, slope);
    EXPECT_FLOAT_EQ(slope, 11.0f / 6);
}

TEST(SlopeThroughPoint, EveryPointAtX0HasNoSlope)
{
    // Every dx is 0, so the sum of squared dx is 0; a count of 0 gives the same empty sum and the
    // same message.
    const double x[] = {5, 5, 5};
    const double y[] = {1, 2, 3};
    float slope = 7;
    EXPECT_EQ(mathError([&] { SlopeThroughPoint(5, 0, x, y, 3, slope); }),
              QStringLiteral("SlopeThroughPoint called with every x equal to X0"));
    EXPECT_EQ(mathError([&] { SlopeThroughPoint(0, 0, x, y, 0, slope); }),
              QStringLiteral("SlopeThroughPoint called with every x equal to X0"));
    // slope must still be 7 after both failures.
    EXPECT_EQ(slope, 7);
}

} // namespace
