/*
 * Builds plan texts in memory for large-input runs. Two generators put one oversized piece, a
 * relation name or a filter list, into the plan's second node and keep the rest small; the third
 * repeats a given text. Sizes count UTF-16 units.
 */
#include "big_input_plans.h"

namespace vendrel {

std::u16string GenerateLongNamePlan(size_t nameChars) {
    std::u16string text = u"Nested Loop  (cost=0.00..2.00 rows=1 width=8) "
                          u"(actual time=0.010..0.050 rows=1 loops=1)\n"
                          u"  ->  Seq Scan on ";
    text.append(nameChars, u'n');
    text += u"  (cost=0.00..1.00 rows=1 width=4) (actual time=0.005..0.010 rows=1 loops=1)\n"
            u"  ->  Seq Scan on t2  (cost=0.00..1.00 rows=1 width=4) "
            u"(actual time=0.004..0.020 rows=1 loops=1)\n";
    return text;
}

std::u16string GenerateLongFilterPlan(size_t listChars) {
    std::u16string list;
    list.reserve(listChars + 16);
    // Stops after a whole number, so the list may overshoot: 4 gives "1,2,3", 5 units. The 16
    // spare units cover the last comma and number.
    for (int value = 1; list.size() < listChars; ++value) {
        if (!list.empty())
            list += u',';
        for (const char c : std::to_string(value))
            list += static_cast<char16_t>(c);
    }
    return u"Limit  (cost=0.00..10.00 rows=10 width=8) (actual time=0.010..5.000 rows=10 loops=1)\n"
           u"  ->  Seq Scan on orders  (cost=0.00..100.00 rows=10 width=8) "
           u"(actual time=0.010..5.000 rows=10 loops=1)\n"
           u"        Filter: (id = ANY ('{" +
           list +
           u"}'::integer[]))\n"
           u"        Rows Removed by Filter: 990\n"
           u"Planning Time: 0.100 ms\n"
           u"Execution Time: 5.100 ms\n";
}

std::u16string RepeatText(std::u16string_view text, size_t minChars) {
    std::u16string out;
    // An empty text would never grow out, and the loop below would not end.
    if (text.empty())
        return out;
    out.reserve(minChars + text.size());
    // Whole copies only: 3 units with a minimum of 7 give 9.
    while (out.size() < minChars)
        out += text;
    return out;
}

} // namespace vendrel
