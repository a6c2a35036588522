#pragma once
// A list whose every single operation is atomic; nothing is locked across
// operations, so the list may change between two calls.

#include "platform/Throwable.h"

#include <mutex>
#include <utility>
#include <vector>

namespace zarnv2 {

template <typename T>
class SynchronizedList {
public:
    int size() const {
        std::lock_guard<std::mutex> lock(m_);
        return static_cast<int>(items_.size());
    }
    bool isEmpty() const { return size() == 0; }
    // A copy of the element; IndexOutOfBoundsException outside the list.
    T get(int i) const {
        std::lock_guard<std::mutex> lock(m_);
        check(i);
        return items_[static_cast<size_t>(i)];
    }
    void add(T item) {
        std::lock_guard<std::mutex> lock(m_);
        items_.push_back(std::move(item));
    }
    void remove(int i) {
        std::lock_guard<std::mutex> lock(m_);
        check(i);
        items_.erase(items_.begin() + i);
    }
    void swap(int i, int j) {
        std::lock_guard<std::mutex> lock(m_);
        check(i);
        check(j);
        std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
    }
    std::vector<T> toVector() const {
        std::lock_guard<std::mutex> lock(m_);
        return items_;
    }

private:
    void check(int i) const {
        if (i < 0 || static_cast<size_t>(i) >= items_.size()) {
            throw IndexOutOfBoundsException(outOfBoundsMessage(i, static_cast<int64_t>(items_.size())));
        }
    }
    mutable std::mutex m_;
    std::vector<T> items_;
};

}  // namespace zarnv2
