#pragma once

// Real fast Fourier transforms of doubles for power-of-two lengths, prepared once per length
// and kept in one process-wide cache with a last-in first-out free list per transform order.
//
// Spectra are held in the packed layout every spectrum of the library uses: for N real samples,
// slot 0 = Re X(0), slot 1 = Re X(N/2), slots (2k, 2k+1) = Re and Im of bin k for 0 < k < N/2.
// Neither direction normalises: inverse(forward(x)) = N·x.
//
// An acquired object belongs to one user (one thread) at a time; its work buffers are private to
// it, so transforms with different objects run in parallel without a lock. Acquiring and giving
// back lock the cache (the FFT lock); the cache and its idle objects are freed when the last
// object taken from it has come back, the program ends and the measuring thread (below) has
// measured what was asked of it, whichever is last. The program's end does not wait for that
// thread.
//
// Plans. The objects of one length share one set of transform plans. At first the plans are
// estimated (made in milliseconds). Once a program allows it, lengths of measuredMinOrder and up
// are measured as well, on a thread of the cache's own, one plan at a time, after it has made the
// estimated plans of every length the stages use, and each measured set is published under the
// next plan generation. Where a program allows it, each length is then measured again by the
// patient planner, once every measurement queued is done (seconds a length, where the quick
// measurement takes a fraction of one: its plans run up to a fifth faster, and vary less from
// run to run), and published under a generation of its own. An object takes the newest plans
// published at or before the generation the caller passes, and keeps its plans until it is given
// back: a job reads planGeneration() once and passes it to every stage it builds, so its output
// never depends on when a measurement ended. The measurements can be exported as bytes and imported in a later
// run (wisdom); bytes that are damaged or come from another transform library are ignored.

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CStdClassAllocator.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct fftw_plan_s;

namespace ztv {

class CDSPFFTCache;
struct CDSPFFTPlanSet;

class CDSPFFTObject : public CStdClassAllocator
{
public:
    static constexpr int maxOrder = 30;

    CDSPFFTObject(const CDSPFFTObject&) = delete;
    CDSPFFTObject& operator=(const CDSPFFTObject&) = delete;

    // --- Transforms (no lock; data need not be aligned, aligned data is faster)

    // Forward transform of length() samples into the packed layout; data and spectrum may be
    // the same array.
    void forward(const double* data, double* spectrum);

    // Inverse transform of a packed spectrum into length() samples, unnormalised; spectrum and
    // data may be the same array.
    void inverse(const double* spectrum, double* data);

    // The same transforms on the object's own bin array, in the transform library's layout
    // (Re and Im of bins 0 to length()/2, length() + 2 doubles), for callers that work on the
    // spectrum in place and so need not copy it into and out of the packed layout. The bins
    // stay valid until the next transform; inverseFromBins destroys them. Where isSplit(), on
    // aligned data, each runs as splitPhases() real transforms of 2^splitSubOrder points on the
    // samples taken splitPhases() apart, joined by radix-4 and radix-2 steps: the same transform
    // but for the last place of its rounding. The steps' second buffer is one a thread, made as
    // long as the object needs by acquire on the acquiring thread.
    void forwardToBins(const double* data);
    void inverseFromBins(double* data);
    double* bins() { return complexBlock_.data(); }

    // With estimated plans from minSplitOrder on: FFTW's estimated plans of 2^12 points and fewer
    // run about as fast as its measured ones, those of 2^14 points and more up to 1.7 times slower,
    // slower than the shorter transforms and the joining steps together (at 2^13 points the steps
    // cost what the shorter transforms save). Measured plans are never split.
    bool isSplit() const;
    int splitPhases() const { return splitPhasesOf(order_); }
    static int splitPhasesOf(int order) { return order >= minSplitOrder ? 1 << (order - splitSubOrder) : 1; }
    static constexpr int minSplitOrder = 14;
    static constexpr int splitSubOrder = 12;

    // Complex transforms of length()/2 points, the samples taken in pairs as complex numbers
    // (data[2m] + i·data[2m+1]), for callers that split a real spectrum from them (or fold one
    // into them) in a pass of their own, fused with their product: the bins are the first
    // length() doubles of bins(), Re and Im of bins 0 to length()/2 - 1. The backward one is
    // unnormalised as inverse is and destroys the bins. data must be aligned as a
    // CDSPAlignedBuffer's is; only where prefersPairs().
    void forwardPairsToBins(const double* data);
    void inversePairsFromBins(double* data);
    // forwardPairsToBins on data that lies in four quarters of length()/4 doubles each, quarter
    // i from quarters[i] on (any alignment), so that a caller whose samples lie in pieces gathers
    // only the quarters that straddle them: the same bits as on the quarters end to end. Only
    // where hasOwnPairs().
    void forwardPairsToBins(const double* const (&quarters)[4]);
    // inversePairsFromBins on the bins in another array of length() doubles, aligned as data,
    // which it destroys: another object's bins, for a caller that forms them in place there.
    void inversePairs(double* bins, double* data);

    // The twiddles of those splits, t(k) = e^(-2πik/length()) for k = 0 to length()/4, as
    // (Re, Im) pairs in slots 2k and 2k + 1, laid out as the bins are. Shared by every object of
    // the length.
    const double* twiddles() const;

    // Whether the paired transforms are the faster way to this length's real ones (and exist):
    // from order 1 on, always with measured plans, with estimated ones up to
    // maxEstimatedPairsOrder, as FFTW's estimated complex plans from 8192 points on run 1.5 to
    // 1.8 times slower than its real ones of twice the length (measured plans of complex
    // transforms of half the length take 0.7 to 0.9 of the real ones' time); and wherever
    // hasOwnPairs().
    bool prefersPairs() const;
    static constexpr int maxEstimatedPairsOrder = 13;

    // Whether the paired transforms are our own (CDSPStockhamFFT) rather than FFTW's: at the
    // orders whose half length it has, on processors with AVX2 and FMA, with every generation of
    // plans, as they run faster than even FFTW's patient plans there. The output at these lengths
    // then depends on no plan.
    bool hasOwnPairs() const;

    // Where isPairsSplit(), the paired transforms run as four complex FFTW transforms of a quarter
    // of their points, on the numbers taken four apart, joined by one radix-4 step: the same
    // transforms but for the last place of their rounding. With estimated plans at
    // pairsSplitOrder, where FFTW's estimated plan of 4096 complex points runs about 1.5 times
    // slower than four of 1024 points and the step together; never where hasOwnPairs(). The
    // step's second buffer is the split transforms' one a thread.
    bool isPairsSplit() const;
    static constexpr int pairsSplitOrder = maxEstimatedPairsOrder;

    // The real transforms of the two halves of data, length()/2 points each, in one call: bins 0
    // to length()/4 (Re, Im) of the first half's from bins() on, of the second half's from
    // secondHalfBins() on. With the even samples of a block in the first half and the odd ones in
    // the second, bins 0 to length()/4 of the block's spectrum are X(k) = E(k) + t(k)·O(k), t the
    // twiddles: a step the caller fuses with its product. The input is only read; data must be
    // aligned as a CDSPAlignedBuffer's is. Only where prefersHalves(): with estimated plans beyond
    // maxEstimatedPairsOrder, where FFTW's estimated plans of the half length run faster than its
    // estimated plan of the whole one, and those of the paired transforms slower; not where
    // hasOwnPairs().
    void forwardHalvesToBins(const double* data);
    bool prefersHalves() const;
    double* secondHalfBins() { return complexBlock_.data() + length_ / 2 + 2; }

    int order() const { return order_; }
    int length() const { return length_; }
    double inverseLength() const { return inverseLength_; }

    // --- Cache

    // An idle object of 2^order points (0 <= order <= maxOrder), the one given back last if
    // any, else a newly prepared one, with the measured plans if they were published at or
    // before planGeneration, else the estimated ones. Takes the FFT lock; the first time a
    // length is used, also the planner lock before any measurement, or waits for its estimate
    // while the prepared lengths are made; a length beyond maxPreparedOrder may wait for a
    // measurement (up to about a second) to take the planner lock.
    static CDSPFFTObject* acquire(int order, int planGeneration = estimatedPlans);

    // The estimated plans of every order up to this one are made before the first measurement
    // starts and before wisdom is imported, so that no stage waits for a measurement to plan its
    // transforms, and no estimated plan takes what a measurement found (the planner would use
    // it): estimated plans stay the same whatever was measured before. The stages' transforms
    // reach 2^15 points at the job's narrowest transition band (1 %) and 2^16 at 0.5 %, for
    // rate ratios up to 1024.
    static constexpr int maxPreparedOrder = 16;

    // Returns the object to the free list of its order. Takes the FFT lock.
    static void giveBack(CDSPFFTObject* object);

    // Frees object and every object linked after it.
    static void destroyList(CDSPFFTObject* object);

    // Whether this object transforms with measured plans, and the generation they were published
    // under (estimatedPlans for the estimated ones).
    bool hasMeasuredPlans() const;
    int plansGeneration() const;

    // --- Measured plans

    static constexpr int estimatedPlans = 0; // the generation before any measurement
    static constexpr int measuredMinOrder = 10; // shorter transforms gain nothing measurable

    // The generation of the plans measured so far (estimatedPlans while none is).
    static int planGeneration();

    // From now on, the first request for a length of measuredMinOrder and up queues its
    // measurement. Off until a program turns it on, so tests see estimated plans only.
    static void allowPlanMeasurement();

    // From now on, a request also queues the patient measurement of a length that has none,
    // after the measurements. Off until a program turns it on.
    static void allowPlanRefinement();

    // What the program runs around the body of the thread that measures, so that its threads are
    // set up alike (the program gives each an alternate signal stack for its crash handler). The
    // body runs as it is until one is set; set before measurement is allowed.
    using ThreadWrapper = std::function<void(const std::function<void()>& body)>;
    static void setThreadWrapper(ThreadWrapper wrapper);

    // What the measuring thread runs once before its first refinement: the program lets it run on
    // idle processor time from then on, so the patient planner takes none from the jobs or the
    // user interface. Set before refinement is allowed.
    static void setBeforeRefining(std::function<void()> hook);

    // Queues the measurement of 2^order points if measuring is allowed, the order is at least
    // measuredMinOrder and it has no measured plans yet, and its refinement where allowed and it
    // has no patient plans yet. Returns at once.
    static void requestMeasuredPlans(int order);

    // Blocks until every queued measurement and refinement is published (for benchmarks and tests).
    static void waitForMeasuredPlans();

    // The measurements of this process as bytes: the transform library's wisdom in an envelope
    // naming the library and its version, with a checksum. Does not wait for a measurement in
    // progress, which it leaves out.
    static std::string exportWisdom();

    // Takes measurements exported by exportWisdom, in this or an earlier run, and publishes the
    // measured plans of every length they cover that the cache has no measured plans for yet,
    // the patient ones where they hold them.
    // Returns false, changing nothing, when the bytes are damaged, cut, or not from this
    // library and version.
    static bool importWisdom(const std::string& bytes);

private:
    friend class CDSPFFTCache;

    explicit CDSPFFTObject(int order);
    ~CDSPFFTObject() = default;

    // The whole transforms, which the packed ones always take (the kernels' spectra do not
    // depend on whether the block transforms are split).
    void forwardWholeToBins(const double* data);
    void inverseWholeFromBins(double* data);

    // The doubles of the thread's second buffer this object's transforms need.
    std::size_t scratchDoubleCount() const;

    int order_;
    int length_;
    double inverseLength_;
    CDSPFFTObject* next_ = nullptr;   // while idle in the cache
    std::shared_ptr<CDSPFFTCache> cache_; // while in use: keeps the cache alive until given back
    const CDSPFFTPlanSet* plans_ = nullptr; // while in use; owned by the cache
    // length() + 4 doubles, and 2 more a split phase: the transform's complex side (the halves'
    // bins, the split phases' spectra)
    CDSPAlignedBuffer complexBlock_;
};

// Product of two packed spectra of length doubles (length even, or 1): slots 0 and 1 are two
// independent real numbers, every pair from slot 2 on a complex bin. dst may be a.
void multiplyPackedSpectra(const double* a, const double* b, double* dst, int length);

// Slot-by-slot product, for kernels whose spectrum is real and duplicated into the imaginary
// slots (zero-phase kernels). dst may be a.
void multiplySlotBySlot(const double* a, const double* b, double* dst, int length);

// The plain scalar forms of the two products: the reference for the vector ones above.
void multiplyPackedSpectraScalar(const double* a, const double* b, double* dst, int length);
void multiplySlotBySlotScalar(const double* a, const double* b, double* dst, int length);

// Owns one acquired FFT object; deleting the holder gives the object back to the cache.
class CDSPFFTObjectHolder : public CStdClassAllocator
{
public:
    explicit CDSPFFTObjectHolder(int order, int planGeneration = CDSPFFTObject::estimatedPlans)
        : object_(CDSPFFTObject::acquire(order, planGeneration))
    {
    }
    ~CDSPFFTObjectHolder() { releaseFFTObject(); }

    CDSPFFTObjectHolder(const CDSPFFTObjectHolder&) = delete;
    CDSPFFTObjectHolder& operator=(const CDSPFFTObjectHolder&) = delete;

    CDSPFFTObject* get() const { return object_; }
    CDSPFFTObject* operator->() const { return object_; }

    // Gives the object back now; the holder is empty afterwards.
    void releaseFFTObject()
    {
        if (object_ != nullptr)
            CDSPFFTObject::giveBack(object_);
        object_ = nullptr;
    }

private:
    CDSPFFTObject* object_;
};

} // namespace ztv
