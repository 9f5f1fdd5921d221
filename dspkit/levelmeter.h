// LevelMeter: the record that an audio-thread meter writes its readings into and the main
// thread polls. Each reading goes into a value ring: the latest value always, and with a ring
// of two or more items also the ring's next item, so a poller can catch readings it missed.
//
// Owned by whoever measures (the measurement server holds one per input meter); one thread
// writes a ring, any thread reads it. Every shared field is atomic, so a reader sees each
// value whole, never a half-written one.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace DSPKit
{

class LevelMeter
{
public:
    template <typename T>
    class ValueBuffer
    {
    public:
        explicit ValueBuffer(int size = 1)
            : size(size < 1 ? 1 : size), items(std::make_unique<std::atomic<T>[]>(size_t(this->size)))
        {
            reset();
        }

        // Forgets every reading: items and the current value 0, the write index on the last item.
        void reset()
        {
            for (int i = 0; i < size; i++)
                items[size_t(i)].store(T(0), std::memory_order_relaxed);
            current.store(T(0), std::memory_order_relaxed);
            writeIndex.store(size - 1, std::memory_order_release);
        }

        // Writer's thread: a new reading. Allocates nothing and takes no lock.
        void push(T value)
        {
            current.store(value, std::memory_order_release);
            if (size < 2)
                return;
            const int index = writeIndex.load(std::memory_order_acquire);
            items[size_t(index)].store(value, std::memory_order_relaxed);
            writeIndex.exchange(index + 1 < size ? index + 1 : 0, std::memory_order_acq_rel);
        }

        T getCurrent() const { return current.load(std::memory_order_acquire); }
        int getSize() const { return size; }
        int getWriteIndex() const { return writeIndex.load(std::memory_order_acquire); }
        // An item of the ring; index from 0 to getSize() - 1.
        T getItem(int index) const { return items[size_t(index)].load(std::memory_order_relaxed); }

    private:
        const int size;
        std::unique_ptr<std::atomic<T>[]> items;
        std::atomic<int> writeIndex{0};
        std::atomic<T> current{T(0)};
    };

    // floatRings and intRings value rings of ringSize items each.
    explicit LevelMeter(int floatRings = 1, int intRings = 0, int ringSize = 1);

    int getFloatRingCount() const { return int(floatValues.size()); }
    int getIntRingCount() const { return int(intValues.size()); }
    // index from 0 to the ring count - 1.
    ValueBuffer<float>& getFloatValues(int index) { return *floatValues[size_t(index)]; }
    const ValueBuffer<float>& getFloatValues(int index) const { return *floatValues[size_t(index)]; }
    ValueBuffer<int>& getIntValues(int index) { return *intValues[size_t(index)]; }
    const ValueBuffer<int>& getIntValues(int index) const { return *intValues[size_t(index)]; }

    // Every ring forgets its readings.
    void reset();

private:
    // The rings stay where they are for the meter's life: the audio thread holds on to them.
    std::vector<std::unique_ptr<ValueBuffer<float>>> floatValues;
    std::vector<std::unique_ptr<ValueBuffer<int>>> intValues;
};

} // namespace DSPKit
