// Detail lines held as ranges of the shared plan text, and a light view over a node's
// lines (all of them, or only its buffer or output lines) that reads like a list of texts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

enum class LineKind : uint8_t { Other = 0, Buffer = 1, Output = 2 };

// One trimmed detail line: where it stands in the text, and its class.
struct LineRange {
    uint32_t offset = 0;
    uint32_t length : 30 = 0;
    uint32_t kind : 2 = 0; // a LineKind
};

// Lines [first, last) of a node over text; with a filter, only the lines of that kind.
// Valid as long as the plan (or node) it came from.
class LineList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::u16string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string_view;

        iterator() = default;
        iterator(const LineList *list, const LineRange *at) : m_list(list), m_at(at) { Skip(); }
        std::u16string_view operator*() const { return m_list->Text(*m_at); }
        iterator &operator++() {
            ++m_at;
            Skip();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator &a, const iterator &b) { return a.m_at == b.m_at; }

    private:
        void Skip() {
            while (m_at != m_list->m_last && !m_list->Takes(*m_at))
                ++m_at;
        }
        const LineList *m_list = nullptr;
        const LineRange *m_at = nullptr;
    };

    using const_iterator = iterator;
    using value_type = std::u16string_view;

    LineList() = default;
    LineList(const char16_t *text, const LineRange *first, const LineRange *last, int filter)
        : m_text(text), m_first(first), m_last(last), m_filter(filter) {}

    iterator begin() const { return iterator(this, m_first); }
    iterator end() const { return iterator(this, m_last); }
    bool empty() const { return begin() == end(); }
    size_t size() const { return static_cast<size_t>(std::distance(begin(), end())); }
    // The i-th line of the list (i < size()).
    std::u16string_view operator[](size_t i) const {
        return *std::next(begin(), static_cast<std::ptrdiff_t>(i));
    }
    std::u16string_view front() const { return *begin(); }
    std::vector<std::u16string> ToVector() const { return {begin(), end()}; }

    friend bool operator==(const LineList &a, const std::vector<std::u16string> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const LineList &a, const LineList &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    static constexpr int kAllKinds = -1;

private:
    std::u16string_view Text(const LineRange &r) const { return {m_text + r.offset, r.length}; }
    bool Takes(const LineRange &r) const { return m_filter == kAllKinds || r.kind == m_filter; }

    const char16_t *m_text = nullptr;
    const LineRange *m_first = nullptr;
    const LineRange *m_last = nullptr;
    int m_filter = kAllKinds;
};

} // namespace vendrel
