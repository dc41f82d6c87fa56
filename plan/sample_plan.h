// The built-in sample: EXPLAIN ANALYZE output of a ten-node plan with a planning section.
#pragma once

#include <string_view>

namespace vendrel {

// Supplies one constant text that exercises the parser's main rules. Adjacent literals join
// without a separator, so the spaces at their ends and the "\r\n" breaks matter. Indentation alone
// makes the tree: the names of Parallel Seq Scan and Hash start in the same column, so both become
// children of Hash Join. The lines under "Planning:" go to the plan's planning details, not to the
// last node. Self times cover both cases: Hash gets 3 * 0.439 - 3 * 0.268 = 0.513 ms, while Gather
// Merge, with 159.100 - 3 * 151.586, is held at 0.
inline constexpr std::u16string_view SamplePlanText =
    u"Limit  (cost=19590.58..19590.60 rows=10 width=24) (actual time=157.330..160.025 rows=10 "
    u"loops=1)\r\n"
    u"  ->  Sort  (cost=19590.58..19593.08 rows=1000 width=24) (actual time=157.328..160.020 "
    u"rows=10 loops=1)\r\n"
    u"        Sort Key: (count(*)) DESC, b.book_id\r\n"
    u"        Sort Method: top-N heapsort  Memory: 26kB\r\n"
    u"        ->  Finalize GroupAggregate  (cost=19309.64..19568.97 rows=1000 width=24) (actual "
    u"time=156.001..159.744 rows=1000 loops=1)\r\n"
    u"              Group Key: b.book_id\r\n"
    u"              ->  Gather Merge  (cost=19309.64..19538.97 rows=2000 width=24) (actual "
    u"time=155.992..159.100 rows=3000 loops=1)\r\n"
    u"                    Workers Planned: 2\r\n"
    u"                    Workers Launched: 2\r\n"
    u"                    ->  Sort  (cost=18309.62..18312.12 rows=1000 width=24) (actual "
    u"time=151.510..151.586 rows=1000 loops=3)\r\n"
    u"                          Sort Key: b.book_id\r\n"
    u"                          ->  Partial HashAggregate  (cost=18249.79..18259.79 rows=1000 "
    u"width=24) (actual time=150.772..151.011 rows=1000 loops=3)\r\n"
    u"                                Group Key: b.book_id\r\n"
    u"                                ->  Hash Join  (cost=29.50..19131.60 rows=16350 width=16) "
    u"(actual time=125.009..137.101 rows=13333 loops=3)\r\n"
    u"                                      Hash Cond: (r.book_id = b.book_id)\r\n"
    u"                                      ->  Parallel Seq Scan on public.rental r  "
    u"(cost=0.00..19059.00 rows=16350 width=8) (actual time=124.515..133.208 rows=13333 "
    u"loops=3)\r\n"
    u"                                            Filter: ((r.rented_at >= "
    u"date_trunc('month'::text, (CURRENT_DATE - '1 mon'::interval))) AND (r.rented_at < "
    u"date_trunc('month'::text, (CURRENT_DATE)::timestamp with time zone)))\r\n"
    u"                                            Rows Removed by Filter: 306667\r\n"
    u"                                      ->  Hash  (cost=17.00..17.00 rows=1000 width=16) "
    u"(actual time=0.439..0.439 rows=1000 loops=3)\r\n"
    u"                                            Buckets: 1024  Batches: 1  Memory Usage: 56kB\r\n"
    u"                                            ->  Seq Scan on public.book b  (cost=0.00..17.00 "
    u"rows=1000 width=16) (actual time=0.027..0.268 rows=1000 loops=3)\r\n"
    u"Planning:\r\n"
    u"  Buffers: shared hit=115 read=10 dirtied=1\r\n"
    u"  Memory: used=52kB allocated=64kB\r\n"
    u"Planning Time: 3.333 ms\r\n"
    u"Execution Time: 160.063 ms\r\n";

} // namespace vendrel
