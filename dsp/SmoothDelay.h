#pragma once
// Delay line with a gliding delay time, four-point Lagrange interpolation and an
// optional reverse playback in cross-faded segments. Indices wrap with a single
// AND on a power-of-two ring buffer.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

template <typename T>
class SmoothDelay {
public:
    // maxDelay: the largest delay wanted, in samples. The buffer is the smallest
    // power of two not below it (at least one sample).
    explicit SmoothDelay(T maxDelay);
    virtual ~SmoothDelay() = default;

    SmoothDelay(const SmoothDelay&) = delete;
    SmoothDelay& operator=(const SmoothDelay&) = delete;

    // Sets the delay the glide moves towards. In reverse mode it restarts the
    // reverse cycle at the write position when reverse has been switched on since
    // the last call or the delay changed; a repeated target lets the segments run
    // on, each as long as the delay.
    void setDelay(T delay);

    // Sets the target and puts the current delay there at once, at rest, so that
    // the next updateDelay reads from there without a glide. For a line that has
    // not been ticked yet; setDelay is the way to change a running line.
    void startAt(T delay);

    // One glide step of currentDelay; recomputes the read position and the
    // interpolation weights only when the delay moved.
    void updateDelay();

    // Stores x and returns the delayed (or reversed) sample.
    T tick(T x);

    // Silences the stored signal; indices, delays and counters are kept.
    void clear();

    // A run of ticks whose inputs are stored after all of them have been read.
    //
    // readsPrecede(n): true when each of the next n ticks (each after its updateDelay)
    // reads only samples stored before the first of them, so that storing the run's
    // inputs afterwards changes none of its outputs. Normal mode only; the bound
    // allows for the glide (at most 0.75 samples per tick) and the interpolator's
    // reach (the newest tap lies three samples after readIndex).
    bool readsPrecede(int n) const;
    // The read half of tick: returns what tick would return and advances both heads;
    // the input belongs at the write position as it was before the call (store).
    T tickRead();
    // True when updateDelay changes nothing until the next setDelay.
    bool settled() const { return targetDelay == currentDelay && velocity == T(0) && currentDelay == appliedDelay; }
    // Stores the input of an earlier tickRead at `position` (its writeIndex then).
    void store(std::int32_t position, T x) { buffer[static_cast<std::size_t>(position & mask)] = x; }

    std::int32_t writeIndex;
    std::int32_t readIndex = 0;
    std::int32_t reverseReadIndex = 0;
    std::int32_t size;
    std::int32_t integerDelay = 0;
    T targetDelay = 0;
    T currentDelay = T(1000.0);
    T appliedDelay = T(-1.0);
    T velocity = 0;
    T weights[4] = {0, 0, 0, 0};
    std::unique_ptr<T[]> buffer;
    bool reverse = false;
    std::int32_t countdown = 0;
    std::int32_t segmentLength = 0;
    std::int32_t mask;

private:
    // Set by a reverse tick: readIndex is a reverse head. The first updateDelay in
    // normal mode puts it back behind the writer; left where the reverse head stopped,
    // it would read from the oldest end of the ring for as long as the delay stays.
    bool readsReverseHead = false;
    // Reverse was on at the last setDelay: a reverse cycle is running.
    bool reverseCycle = false;

    // The four-point interpolation at readIndex (normal mode).
    T interpolate(const T* buf) const;
    static std::int32_t ringSize(T maxDelay);
    // Truncation toward zero that saturates instead of overflowing.
    static std::int32_t truncToInt(T v);
};

template <typename T>
std::int32_t SmoothDelay<T>::ringSize(T maxDelay)
{
    // Anything below one sample (or not a number) gets the smallest ring.
    if (!(maxDelay > T(1)))
        return 1;
    if (maxDelay > T(1 << 30))
        throw std::length_error("SmoothDelay: delay too long");
    const T n = std::ceil(std::log10(maxDelay) / std::log10(T(2)));
    return static_cast<std::int32_t>(std::floor(std::pow(T(2), n) + T(0.5)));
}

template <typename T>
std::int32_t SmoothDelay<T>::truncToInt(T v)
{
    if (!(v == v))
        return 0;
    if (v >= T(2147483520.0))
        return INT32_MAX;
    if (v <= T(-2147483520.0))
        return -2147483520;
    return static_cast<std::int32_t>(v);
}

template <typename T>
SmoothDelay<T>::SmoothDelay(T maxDelay)
    : writeIndex(0), size(ringSize(maxDelay)), mask(0)
{
    mask = size - 1;
    buffer.reset(new T[static_cast<std::size_t>(size)]());
    writeIndex = size - 1;
}

template <typename T>
void SmoothDelay<T>::setDelay(T delay)
{
    if (reverse && (!reverseCycle || !(delay == targetDelay))) {
        readIndex = reverseReadIndex = writeIndex;
        countdown = truncToInt(delay);
        segmentLength = truncToInt(std::ceil(delay));
    }
    reverseCycle = reverse;
    targetDelay = delay;
}

template <typename T>
void SmoothDelay<T>::startAt(T delay)
{
    targetDelay = delay;
    currentDelay = delay;
    velocity = 0;
}

template <typename T>
void SmoothDelay<T>::updateDelay()
{
    const T diff = targetDelay - currentDelay;
    if (!(diff == T(0) && velocity == T(0))) {
        T step;
        if (diff > T(0)) {
            const T limit = std::fabs((targetDelay + T(1)) / (currentDelay + T(1e-12)));
            step = T(0.95) * (limit > diff ? diff : limit);
        } else {
            const T limit = std::fabs((currentDelay + T(1)) / (targetDelay + T(1e-12)));
            step = diff > -limit ? T(0.95) * diff : T(-0.95) * limit;
        }
        velocity = static_cast<T>((static_cast<double>(velocity) - static_cast<double>(step)) * 0.5
                                  + static_cast<double>(step));
        if (velocity > T(0.75))
            velocity = T(0.75);
        else if (velocity < T(-0.75))
            velocity = T(-0.75);
        else if (std::fabs(velocity) < T(1e-10))
            velocity = 0;
        currentDelay += velocity;
    }

    if (readsReverseHead && !reverse) {
        readIndex = (writeIndex - integerDelay) & mask;
        readsReverseHead = false;
    }
    if (currentDelay == appliedDelay)
        return;

    T c = std::ceil(currentDelay);
    const T fraction = c - currentDelay;
    // Delays beyond the ring are clamped below; keep the integer conversion
    // inside the range where it is defined.
    const T sizeF = static_cast<T>(size);
    if (!(c < sizeF))
        c = sizeF;
    else if (c < -sizeF)
        c = -sizeF;
    integerDelay = static_cast<std::int32_t>(static_cast<T>(static_cast<std::int32_t>(c)) + 1.0);

    const T d = T(2) - fraction;
    weights[0] = (d - T(3)) * (-(d - T(1)) * (d - T(2))) * T(0.16666667);
    weights[1] = d * (d - T(2)) * (d - T(3)) * T(0.5);
    weights[2] = -d * (d - T(1)) * (d - T(3)) * T(0.5);
    weights[3] = d * (d - T(1)) * (d - T(2)) * T(0.16666667);

    if (integerDelay >= size)
        integerDelay = size - 1;
    if (!reverse)
        readIndex = (writeIndex - integerDelay) & mask;
    appliedDelay = currentDelay;
}

template <typename T>
T SmoothDelay<T>::tick(T x)
{
    assert(buffer);
    T* const buf = buffer.get();
    buf[writeIndex] = x;
    T y;
    if (!reverse) {
        y = interpolate(buf);
        readIndex = (readIndex + 1) & mask;
        writeIndex = (writeIndex + 1) & mask;
        return y;
    }

    readsReverseHead = true;
    std::int32_t k = countdown;
    if (k > 100) {
        y = buf[readIndex];
    } else if (k == 100) {
        reverseReadIndex = writeIndex;
        y = buf[readIndex];
    } else if (k >= 1) {
        const T w = static_cast<T>(k / 100.0);
        y = (buf[readIndex] - buf[reverseReadIndex]) * w + buf[reverseReadIndex];
    } else {
        y = buf[reverseReadIndex];
        readIndex = reverseReadIndex;
        k = segmentLength;
    }
    countdown = k - 1;
    writeIndex = (writeIndex + 1) & mask;
    readIndex = (readIndex - 1) & mask;
    reverseReadIndex = (reverseReadIndex - 1) & mask;
    return y;
}

template <typename T>
inline T SmoothDelay<T>::interpolate(const T* buf) const
{
    const std::int32_t r = readIndex;
    const std::int32_t r1 = (r + 1) & mask;
    const std::int32_t r2 = (r1 + 1) & mask;
    const std::int32_t r3 = (r2 + 1) & mask;
    return ((weights[0] * buf[r3] + weights[1] * buf[r2]) + weights[2] * buf[r1]) + weights[3] * buf[r];
}

template <typename T>
inline bool SmoothDelay<T>::readsPrecede(int n) const
{
    if (reverse || readsReverseHead)
        return false;
    // Tick j of the run (from 0) reads from readIndex to readIndex + 3; all of it lies
    // before the run when readIndex is at least j + 4 behind the write position. Until
    // the delay moves, readIndex keeps its distance, and a settled delay does not move
    // within the run. Once it moves, the distance is integerDelay = ceil(currentDelay)
    // + 1, and currentDelay falls by at most 0.75 per tick, so 1.75 n + 3 (with room
    // for rounding) keeps every distance above n + 2.
    const std::int32_t distance = (writeIndex - readIndex) & mask;
    if (distance < n + 3)
        return false;
    return settled() || currentDelay >= T(1.75) * static_cast<T>(n) + T(3);
}

template <typename T>
inline T SmoothDelay<T>::tickRead()
{
    assert(buffer && !reverse);
    const T y = interpolate(buffer.get());
    readIndex = (readIndex + 1) & mask;
    writeIndex = (writeIndex + 1) & mask;
    return y;
}

template <typename T>
void SmoothDelay<T>::clear()
{
    assert(buffer);
    for (std::int32_t i = 0; i < size; ++i)
        buffer[i] = T(0);
}
