// FFT objects on FFTW3 (double precision), repacked to and from the library's packed layout.

#include "resampler/CDSPFFTObject.h"

#include "resampler/CDSPAlignedBuffer.h"
#include "resampler/CDSPDouble2.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace ztv {

namespace {

// Plans are estimated, not measured: measuring costs up to a second per length while the FFT
// lock is held, and stalls every job that builds a stage meanwhile.
constexpr unsigned planningFlags = FFTW_ESTIMATE;

bool isSimdAligned(const double* p)
{
    return fftw_alignment_of(const_cast<double*>(p)) == 0;
}

} // namespace

// The free lists, one per order, and the FFT lock. Every FFTW planner call of the library
// (plan creation and destruction) happens under this lock: FFTW's planner is not thread-safe.
class CDSPFFTCache
{
public:
    CDSPFFTCache() = default;
    ~CDSPFFTCache()
    {
        for (int order = CDSPFFTObject::maxOrder; order >= 0; --order)
            CDSPFFTObject::destroyList(heads_[order]);
    }

    CDSPFFTCache(const CDSPFFTCache&) = delete;
    CDSPFFTCache& operator=(const CDSPFFTCache&) = delete;

    static std::shared_ptr<CDSPFFTCache> instance()
    {
        static const std::shared_ptr<CDSPFFTCache> cache = std::make_shared<CDSPFFTCache>();
        return cache;
    }

private:
    friend class CDSPFFTObject;

    std::mutex mutex_;
    CDSPFFTObject* heads_[CDSPFFTObject::maxOrder + 1] = {};
};

CDSPFFTObject::CDSPFFTObject(int order)
    : order_(order)
    , length_(1 << order)
    , inverseLength_(1.0 / double(1 << order))
{
    complexBlock_.allocate(std::size_t(length_) + 2);
    // Plans for SIMD-aligned arrays and for the rest, so no array is copied first. The
    // planning arrays are only looked at for their alignment: plans are executed on the
    // caller's arrays.
    CDSPAlignedBuffer planningData{static_cast<std::size_t>(length_)};
    double* real = planningData.data();
    auto* complexSide = reinterpret_cast<fftw_complex*>(complexBlock_.data());
    forwardPlan_ = fftw_plan_dft_r2c_1d(length_, real, complexSide, planningFlags);
    forwardUnalignedPlan_ = fftw_plan_dft_r2c_1d(length_, real, complexSide, planningFlags | FFTW_UNALIGNED);
    inversePlan_ = fftw_plan_dft_c2r_1d(length_, complexSide, real, planningFlags);
    inverseUnalignedPlan_ = fftw_plan_dft_c2r_1d(length_, complexSide, real, planningFlags | FFTW_UNALIGNED);
}

CDSPFFTObject::~CDSPFFTObject()
{
    for (fftw_plan_s* plan : {forwardPlan_, forwardUnalignedPlan_, inversePlan_, inverseUnalignedPlan_})
        fftw_destroy_plan(plan);
}

void CDSPFFTObject::forward(const double* data, double* spectrum)
{
    forwardToBins(data);
    // The bins are Re/Im of bins 0 to N/2 interleaved; the packed layout is the same run with
    // the two purely real bins folded into slots 0 and 1.
    const double* complex = complexBlock_.data();
    spectrum[0] = complex[0];
    if (length_ > 1) {
        spectrum[1] = complex[length_];
        std::memcpy(spectrum + 2, complex + 2, std::size_t(length_ - 2) * sizeof(double));
    }
}

void CDSPFFTObject::inverse(const double* spectrum, double* data)
{
    double* complex = complexBlock_.data();
    complex[0] = spectrum[0];
    complex[1] = 0.0;
    if (length_ > 1) {
        std::memcpy(complex + 2, spectrum + 2, std::size_t(length_ - 2) * sizeof(double));
        complex[length_] = spectrum[1];
        complex[length_ + 1] = 0.0;
    }
    inverseFromBins(data);
}

void CDSPFFTObject::forwardToBins(const double* data)
{
    // Out of place, r2c keeps its input: the caller's array is only read.
    fftw_execute_dft_r2c(isSimdAligned(data) ? forwardPlan_ : forwardUnalignedPlan_, const_cast<double*>(data),
                         reinterpret_cast<fftw_complex*>(complexBlock_.data()));
}

void CDSPFFTObject::inverseFromBins(double* data)
{
    fftw_execute_dft_c2r(isSimdAligned(data) ? inversePlan_ : inverseUnalignedPlan_,
                         reinterpret_cast<fftw_complex*>(complexBlock_.data()), data);
}

CDSPFFTObject* CDSPFFTObject::acquire(int order)
{
    assert(order >= 0 && order <= maxOrder);
    std::shared_ptr<CDSPFFTCache> cache = CDSPFFTCache::instance();
    std::lock_guard<std::mutex> guard(cache->mutex_);
    CDSPFFTObject* object = cache->heads_[order];
    if (object != nullptr)
        cache->heads_[order] = object->next_;
    else
        object = new CDSPFFTObject(order);
    object->next_ = nullptr;
    object->cache_ = std::move(cache);
    return object;
}

void CDSPFFTObject::giveBack(CDSPFFTObject* object)
{
    // The reference is dropped after the lock is left: when it is the last one, the cache
    // destructor frees every idle object, this one included.
    std::shared_ptr<CDSPFFTCache> cache = std::move(object->cache_);
    {
        std::lock_guard<std::mutex> guard(cache->mutex_);
        object->next_ = cache->heads_[object->order_];
        cache->heads_[object->order_] = object;
    }
}

void CDSPFFTObject::destroyList(CDSPFFTObject* object)
{
    while (object != nullptr) {
        CDSPFFTObject* next = object->next_;
        delete object;
        object = next;
    }
}

void multiplyPackedSpectra(const double* a, const double* b, double* dst, int length)
{
    dst[0] = a[0] * b[0];
    if (length < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        // (ar + i·ai)(br + i·bi) = ar·(br, bi) + ai·(-bi, br), two lanes at once.
        const CDSPDouble2 x = loadDouble2(a + i);
        const CDSPDouble2 y = loadDouble2(b + i);
        const CDSPDouble2 ySwapped = {-y[1], y[0]};
        storeDouble2(dst + i, splatDouble2(x[0]) * y + splatDouble2(x[1]) * ySwapped);
    }
}

void multiplySlotBySlot(const double* a, const double* b, double* dst, int length)
{
    int i = 0;
    for (; i + 2 <= length; i += 2)
        storeDouble2(dst + i, loadDouble2(a + i) * loadDouble2(b + i));
    for (; i < length; ++i)
        dst[i] = a[i] * b[i];
}

void multiplyPackedSpectraScalar(const double* a, const double* b, double* dst, int length)
{
    dst[0] = a[0] * b[0];
    if (length < 2)
        return;
    dst[1] = a[1] * b[1];
    for (int i = 2; i < length; i += 2) {
        const double re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const double im = a[i] * b[i + 1] + a[i + 1] * b[i];
        dst[i] = re;
        dst[i + 1] = im;
    }
}

void multiplySlotBySlotScalar(const double* a, const double* b, double* dst, int length)
{
    for (int i = 0; i < length; ++i)
        dst[i] = a[i] * b[i];
}

} // namespace ztv
