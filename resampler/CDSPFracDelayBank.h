#pragma once

// A table of short windowed-sinc filters, one row per fraction of a sample, from which the
// fractional interpolator takes the filter of each output sample. Banks are designed once per
// layout and attenuation and shared through a process-wide cache (CDSPFracDelayBankCache):
// a bank holds no audio state and never changes after its design, so interpolators on any
// thread read one bank at the same time without a lock.
//
// Two layouts:
// - whole-ratio (order 1): L rows for the fractions 1 - d/L, d = 0 .. L - 1, each a plain run of
//   filterLength taps;
// - fractional (order 3): rows r = 0 .. F for the fractions (F - r)/F, each tap with two more
//   coefficients so that value + first·u + second·u² gives the filter for the fraction
//   (F - r - u)/F, u in [0, 1). A row is planar: the values of all taps as doubles, then all
//   first-order coefficients and then all second-order ones, so that a kernel of any vector
//   width reads consecutive taps from one run. The kernels read a row from anywhere in the bank
//   for every output, so its bytes are what they wait for: the coefficients are floats where
//   their rounding stays far below the attenuation, doubles above (see CCoefficientStorage).
// Applied to the samples centre - h + 1 .. centre + h (h = filterLength / 2), the row for the
// fraction B gives the signal at centre + 1 - B.

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CStdClassAllocator.h"

#include <memory>

namespace ztv {

class CDSPFracDelayBankCache;

class CDSPFracDelayBank : public CStdClassAllocator
{
public:
    // One row of the design tables: the Kaiser window and the attenuation it stands for.
    struct CDesignRow
    {
        int filterLength;    // taps, even
        double beta;         // Kaiser parameter
        double power;        // the window is raised to this power
        double attenuationDb;
    };

    // How an order-3 bank keeps its first- and second-order coefficients. Floats shrink a row from
    // 3 to 2 doubles a tap; the second-order floats take up most of the first-order ones'
    // rounding. byAttenuation takes floats up to maxFloatCoefficientAttenuationDb, doubles above.
    enum class CCoefficientStorage { byAttenuation, floats, doubles };
    // Against double coefficients, over every row of a bank at nine offsets through [0, 1), the
    // filter's taps move by at most (in sum, so for any input within its peak) -210.5 dB at the
    // 182.1 dB design row and -211.0 dB at 181.1 dB (28 and 30 dB below), but -214.4 dB at
    // 195.6 dB and -216.7 dB at 199.3 dB (19 and 17 dB below); the margin falls by 10 to 12 dB a
    // row from there and is gone at the last rows. Floats keep their rounding 20 dB below the
    // attenuation up to the 182 dB rows.
    static constexpr double maxFloatCoefficientAttenuationDb = 190.0;

    // requestedFractionCount: rows per sample interval, or -1 to derive it from the attenuation.
    // order: 1 (plain taps) or 3 (taps with quadratic interpolation coefficients).
    // extraRowCount: rows beyond the F intervals, 2 with order 1 and 8 with order 3.
    // attenuationDb: the attenuation asked for; the first design row that reaches it is used.
    // isSecondTable: take the second design table, with shorter filters for the same attenuation.
    // storage: of the coefficients with order 3; tests and measurements force one or the other.
    CDSPFracDelayBank(int requestedFractionCount, int order, int extraRowCount, double attenuationDb,
                      bool isSecondTable, CCoefficientStorage storage = CCoefficientStorage::byAttenuation);
    ~CDSPFracDelayBank() = default;

    CDSPFracDelayBank(const CDSPFracDelayBank&) = delete;
    CDSPFracDelayBank& operator=(const CDSPFracDelayBank&) = delete;

    // --- Shared banks (the process-wide cache; the bank lock is held while a bank is designed)

    // The bank for fractional interpolation at this attenuation; one reference for the caller.
    static CDSPFracDelayBank* acquireFrac(double attenuationDb, bool isSecondTable);
    // The bank of fractionCount phases for whole-ratio interpolation; one reference for the caller.
    static CDSPFracDelayBank* acquireWhole(int fractionCount, double attenuationDb, bool isSecondTable);
    // Gives back a reference taken by acquireFrac or acquireWhole.
    static void release(CDSPFracDelayBank* bank);
    // Deletes bank and every bank after it in its cache list.
    static void destroyList(CDSPFracDelayBank* bank);

    // The design row used for an attenuation: the first that reaches it, else the last.
    static const CDesignRow& findDesignRow(double attenuationDb, bool isSecondTable);

    // --- The table, read by the interpolators

    int getFilterLength() const { return filterLength_; }
    int getFractionCount() const { return fractionCount_; } // F
    int getOrder() const { return order_; }
    int getRowSize() const { return rowSize_; }             // doubles per row (order 3: a value and two coefficients a tap)
    bool hasFloatCoefficients() const { return hasFloatCoefficients_; } // order 3 only
    double getAttenuation() const { return attenuationDb_; } // of the design row used
    const double* getRow(int row) const { return table_.data() + row * rowSize_; }
    // Coefficient power (0 the value, 1 first order, 2 second order; 0 only with order 1) of a
    // tap in a row, wherever the layout keeps it.
    double getCoefficient(int row, int tap, int power) const
    {
        const int index = power * filterLength_ + tap;
        if (power == 0 || !hasFloatCoefficients_)
            return getRow(row)[index];
        return reinterpret_cast<const float*>(getRow(row) + filterLength_)[index - filterLength_];
    }
    int getReferenceCount() const { return referenceCount_; }

private:
    friend class CDSPFracDelayBankCache;

    void designRows(const CDesignRow& design, int designRowSize);
    void addInterpolationCoefficients(int designRowSize);

    int filterLength_;
    int fractionCount_;
    int requestedFractionCount_;
    int order_;
    int extraRowCount_;
    double attenuationDb_;
    bool isSecondTable_;
    bool hasFloatCoefficients_;
    int rowSize_;
    CDSPAlignedBuffer table_;

    // Cache bookkeeping, changed under the bank lock only.
    CDSPFracDelayBank* next_ = nullptr;
    int referenceCount_ = 1;
    std::shared_ptr<CDSPFracDelayBankCache> cache_; // held while the bank is referenced
};

} // namespace ztv
