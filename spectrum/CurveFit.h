#pragma once
// Least-squares curve fitting of the calibration tools: polynomials through the normal equations, solved
// by Gauss-Jordan elimination with full pivoting, with a correlation coefficient; a power law through
// logarithms; the slope of a line forced through a given point.
//
// Failures are EMathError exceptions, raised before any result is written; the calibration windows catch
// them. Besides the singular systems, a fit that has no defined result raises one too: a power law
// through a value of 0 or less, a slope through points that all lie at X0, a matrix without a usable
// pivot.

#include "Exceptions.h"

#include <span>
#include <vector>

class EMathError : public ZemtError {
public:
    using ZemtError::ZemtError;
};

using TMatrix = std::vector<std::vector<double>>;

// Fits y = Coef[0] + Coef[1]*x + ... + Coef[NTerms-1]*x^(NTerms-1) to the first NPoints points.
// Correlation = sqrt(1 - SSE/Syy) (0 when that ratio is 1 or more, 1 when every y is the same).
void PolyFit(std::span<const double> X, std::span<const double> Y, std::span<double> Coef, double& Correlation,
             int NPoints, int NTerms);

// Solves the N x N system A * s = B in place: A ends as its inverse, Solution holds s. Singular is set
// (and EMathError raised) when the matrix is singular.
void GaussJordan(TMatrix& A, std::vector<double>& B, std::vector<double>& Solution, int N, bool& Singular);

// From the NPoints x NTerms design matrix M: A[i][j] = sum over k of M[k][i]*M[k][j], B[i] = sum of
// Y[k]*M[k][i].
void BuildNormalEquations(const TMatrix& M, std::span<const double> Y, TMatrix& A, std::vector<double>& B,
                          int NPoints, int NTerms);

// Fits y = A * x^B to the first Count points (every x and y above 0).
void PowerFit(std::span<const double> X, std::span<const double> Y, int Count, float& A, float& B);

// The least-squares slope of a line through (X0, Y0) and the first Count points.
void SlopeThroughPoint(double X0, double Y0, std::span<const double> X, std::span<const double> Y, int Count,
                       float& Slope);
