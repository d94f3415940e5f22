/*
 * Fits curves by linear least squares. PolyFit builds a design matrix of powers of x, and
 * BuildNormalEquations turns it into the normal equations MᵀM·c = MᵀY. GaussJordan then solves
 * those by elimination with full pivoting, leaving the inverse of the matrix in A. PowerFit
 * reduces y = A·x^B to a straight-line PolyFit on logarithms, and SlopeThroughPoint solves its
 * one-parameter fit in closed form. Bad sizes, bad values and singular systems are reported by
 * throwing EMathError.
 */
#include "CurveFit.h"

#include <cmath>
#include <utility>

namespace {

const QString GaussJordan2Singular = QStringLiteral("Error in GaussJordan2: matrix is singular");
const QString GaussJordanSingular = QStringLiteral("Error in GaussJordan: matrix is singular");

// Pivot bookkeeping of one elimination: per step the pivot row and column, per column how often it was
// used beyond the first time (-1: not yet).
struct TPivots {
    std::vector<int> Row;
    std::vector<int> Column;
    // 0 after exactly one use; a value above 0 makes the next pivot search, or GaussJordan's final
    // check, throw.
    std::vector<int> ColumnUse;
};

void checkSystem(const TMatrix& A, const std::vector<double>& B, int N)
{
    // Rows may be longer than N, and A or B may hold more than N rows; only the leading N×N block
    // and the first N entries are used. N of 0 passes and yields an empty solution.
    bool ok = N >= 0 && A.size() >= size_t(N) && B.size() >= size_t(N);
    for (int i = 0; ok && i < N; ++i)
        ok = A[size_t(i)].size() >= size_t(N);
    if (!ok)
        throw EMathError(QStringLiteral("GaussJordan called with a system smaller than its order"));
}

// The elimination itself. A step without a candidate pivot above 0 takes the previous step's pivot
// again; that column is then used twice, which the next search (or GaussJordan's final check) reports
// as singular. A pivot of 0 (a matrix without any non-zero element, or a repeated pivot that has become
// 0) would divide by zero and is reported as singular as well.
void GaussJordan2(TMatrix& A, std::vector<double>& B, int N, TPivots& P, bool& Singular)
{
    // Reset on every call, so one TPivots can be reused across solves.
    P.Row.assign(size_t(N), 0);
    P.Column.assign(size_t(N), 0);
    P.ColumnUse.assign(size_t(N), -1);
    int pivotRow = -1;
    int pivotColumn = -1;
    for (int step = 0; step < N; ++step) {
        // Starting at 0 means only a strictly positive magnitude can win, so a zero element is
        // never chosen as a fresh pivot.
        double largest = 0;
        int row = -1;
        int column = -1;
        for (int j = 0; j < N; ++j) {
            // A row whose own column was already used once holds an earlier pivot on its diagonal
            // (placed there by the swap below), so it is not searched again.
            if (P.ColumnUse[size_t(j)] == 0)
                continue;
            for (int k = 0; k < N; ++k) {
                const int use = P.ColumnUse[size_t(k)];
                if (use == -1) {
                    const double a = std::fabs(A[size_t(j)][size_t(k)]);
                    if (a > largest) {
                        largest = a;
                        row = j;
                        column = k;
                    }
                } else if (use > 0) {
                    Singular = true;
                    throw EMathError(GaussJordan2Singular);
                }
            }
        }
        if (row >= 0) {
            pivotRow = row;
            pivotColumn = column;
        }
        if (pivotRow < 0) {
            Singular = true;
            throw EMathError(GaussJordan2Singular);
        }
        ++P.ColumnUse[size_t(pivotColumn)];
        // The swap moves the pivot onto the diagonal. For example, A = [[0,2],[3,1]] first pivots
        // on 3 at row 1, column 0; swapping rows 0 and 1 gives [[3,1],[0,2]] with the pivot at
        // [0][0].
        if (pivotRow != pivotColumn) {
            std::swap(A[size_t(pivotRow)], A[size_t(pivotColumn)]);
            std::swap(B[size_t(pivotRow)], B[size_t(pivotColumn)]);
        }
        P.Row[size_t(step)] = pivotRow;
        P.Column[size_t(step)] = pivotColumn;

        std::vector<double>& pr = A[size_t(pivotColumn)];
        const double pivot = pr[size_t(pivotColumn)];
        if (pivot == 0) {
            Singular = true;
            throw EMathError(GaussJordan2Singular);
        }
        pr[size_t(pivotColumn)] = 1;
        for (int l = 0; l < N; ++l)
            pr[size_t(l)] /= pivot;
        B[size_t(pivotColumn)] /= pivot;
        for (int r = 0; r < N; ++r) {
            if (r == pivotColumn)
                continue;
            std::vector<double>& other = A[size_t(r)];
            const double d = other[size_t(pivotColumn)];
            other[size_t(pivotColumn)] = 0;
            for (int l = 0; l < N; ++l)
                other[size_t(l)] -= pr[size_t(l)] * d;
            // B gets the same row operations. Since each pivot sits in the row of its own column,
            // B[c] ends as the value of unknown c.
            B[size_t(r)] -= B[size_t(pivotColumn)] * d;
        }
    }
}

} // namespace

void GaussJordan(TMatrix& A, std::vector<double>& B, std::vector<double>& Solution, int N, bool& Singular)
{
    Singular = false;
    checkSystem(A, B, N);
    TPivots P;
    GaussJordan2(A, B, N, P, Singular);
    // Undoing the row interchanges as column swaps, in reverse step order, puts the inverse in A
    // back into the original row and column order.
    for (int l = N - 1; l >= 0; --l) {
        const int r = P.Row[size_t(l)];
        const int c = P.Column[size_t(l)];
        if (r != c)
            for (int k = 0; k < N; ++k)
                std::swap(A[size_t(k)][size_t(r)], A[size_t(k)][size_t(c)]);
    }
    // Each column must have been the pivot exactly once; this also catches a pivot repeated on the
    // last step, which no later search saw.
    for (int k = 0; k < N; ++k)
        if (P.ColumnUse[size_t(k)] != 0) {
            Singular = true;
            throw EMathError(GaussJordanSingular);
        }
    Solution.assign(B.begin(), B.begin() + N);
}

// Unchecked preconditions: M needs NPoints rows of at least NTerms columns, and Y needs NPoints
// values.
void BuildNormalEquations(const TMatrix& M, std::span<const double> Y, TMatrix& A, std::vector<double>& B,
                          int NPoints, int NTerms)
{
    // A is symmetric, so only j ≤ i is summed and then mirrored. For x = 1,2 with rows [1,x], A =
    // [[2,3],[3,5]] and B = [y1+y2, y1+2·y2].
    A.assign(size_t(NTerms), std::vector<double>(size_t(NTerms), 0.0));
    B.assign(size_t(NTerms), 0.0);
    for (int i = 0; i < NTerms; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0;
            for (int k = 0; k < NPoints; ++k)
                sum += M[size_t(k)][size_t(i)] * M[size_t(k)][size_t(j)];
            A[size_t(i)][size_t(j)] = sum;
            A[size_t(j)][size_t(i)] = sum;
        }
        double sum = 0;
        for (int k = 0; k < NPoints; ++k)
            sum += Y[size_t(k)] * M[size_t(k)][size_t(i)];
        B[size_t(i)] = sum;
    }
}

void PolyFit(std::span<const double> X, std::span<const double> Y, std::span<double> Coef, double& Correlation,
             int NPoints, int NTerms)
{
    if (NTerms <= 0)
        throw EMathError(QStringLiteral("PolyFit called with less than one term"));
    if (NPoints < 2)
        throw EMathError(QStringLiteral("PolyFit called with less than two points"));
    if (X.size() < size_t(NPoints) || Y.size() < size_t(NPoints) || Coef.size() < size_t(NTerms))
        throw EMathError(QStringLiteral("PolyFit called with more points or terms than given"));

    // M[k][j] = x_k^j is built by repeated multiplication, so Coef holds ascending powers, with
    // Coef[0] as the constant.
    TMatrix M(size_t(NPoints), std::vector<double>(size_t(NTerms), 0.0));
    for (int k = 0; k < NPoints; ++k) {
        M[size_t(k)][0] = 1;
        for (int j = 1; j < NTerms; ++j)
            M[size_t(k)][size_t(j)] = M[size_t(k)][size_t(j - 1)] * X[size_t(k)];
    }
    TMatrix A;
    std::vector<double> B;
    BuildNormalEquations(M, Y, A, B, NPoints, NTerms);
    std::vector<double> solution;
    bool singular = false;
    // A singular system throws from here, before Coef and Correlation are written, so they keep
    // their old values.
    GaussJordan(A, B, solution, NTerms, singular);

    double sse = 0;
    double sumY = 0;
    double sumYY = 0;
    for (int k = 0; k < NPoints; ++k) {
        double fitted = 0;
        for (int j = 0; j < NTerms; ++j)
            fitted += solution[size_t(j)] * M[size_t(k)][size_t(j)];
        const double y = Y[size_t(k)];
        sse += (fitted - y) * (fitted - y);
        sumY += y;
        sumYY += y * y;
    }
    // Total sum of squares about the mean; for Y = 1,2,3 it is 14 − 36/3 = 2.
    const double syy = sumYY - sumY * sumY / NPoints;
    const double r = syy != 0 ? sse / syy : 0;
    for (int j = 0; j < NTerms; ++j)
        Coef[size_t(j)] = solution[size_t(j)];
    // Correlation is √(1 − SSE/Syy): SSE 0.5 with Syy 2 gives √0.75 ≈ 0.866. When all Y are equal,
    // Syy is 0 and r is 0, giving 1. A fit no better than the mean (r ≥ 1) gives 0 rather than the
    // root of a negative number.
    Correlation = r >= 1 ? 0 : std::sqrt(1 - r);
}

void PowerFit(std::span<const double> X, std::span<const double> Y, int Count, float& A, float& B)
{
    // A Count of 0 or less skips this check; PolyFit then rejects it as fewer than two points.
    if (Count > 0 && (X.size() < size_t(Count) || Y.size() < size_t(Count)))
        throw EMathError(QStringLiteral("PowerFit called with more points than given"));
    std::vector<double> lx;
    std::vector<double> ly;
    for (int k = 0; k < Count; ++k) {
        const double x = X[size_t(k)];
        const double y = Y[size_t(k)];
        // The logarithm of 0 or less has no value; not-a-number fails the test as well.
        if (!(x > 0) || !(y > 0))
            throw EMathError(QStringLiteral("PowerFit called with a value of 0 or less"));
        lx.push_back(std::log(x));
        ly.push_back(std::log(y));
    }
    double coef[2] = {0, 0};
    double correlation = 0;
    // ln y = ln A + B·ln x is a straight line. Points (1,2) and (2,8) give intercept ln 2 and
    // slope 2, so A = 2 and B = 2.
    PolyFit(lx, ly, coef, correlation, Count, 2);
    A = float(std::exp(coef[0]));
    B = float(coef[1]);
}

void SlopeThroughPoint(double X0, double Y0, std::span<const double> X, std::span<const double> Y, int Count,
                       float& Slope)
{
    if (Count > 0 && (X.size() < size_t(Count) || Y.size() < size_t(Count)))
        throw EMathError(QStringLiteral("SlopeThroughPoint called with more points than given"));
    // The slope minimising Σ(y − Y0 − s·(x − X0))² is Σdx·dy / Σdx². With X0 = Y0 = 0 and points
    // (1,2) and (2,3), that is 8/5 = 1.6.
    double sxy = 0;
    double sxx = 0;
    for (int k = 0; k < Count; ++k) {
        const double dx = X[size_t(k)] - X0;
        sxy += dx * (Y[size_t(k)] - Y0);
        sxx += dx * dx;
    }
    // Also reached when Count is 0 or less.
    if (sxx == 0)
        throw EMathError(QStringLiteral("SlopeThroughPoint called with every x equal to X0"));
    Slope = float(sxy / sxx);
}
