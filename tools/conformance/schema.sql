-- Schema and data for the conformance captures. Everything is computed from the row
-- number (no random()), so every run and every server builds the same rows and the
-- TEXT and JSON captures of one query see the same data.

CREATE TABLE customers (
    id      integer PRIMARY KEY,
    name    text NOT NULL,
    region  integer NOT NULL,
    joined  date NOT NULL
);
INSERT INTO customers
SELECT g, 'customer ' || g, g % 20, date '2020-01-01' + (g % 1500)
FROM generate_series(1, 50000) AS g;

CREATE TABLE orders (
    id          integer PRIMARY KEY,
    customer_id integer NOT NULL,
    amount      numeric(10, 2) NOT NULL,
    status      text NOT NULL,
    note        text NOT NULL,
    placed      timestamp NOT NULL
);
-- Customers above 45000 never order, so the anti join has something to find.
INSERT INTO orders
SELECT g,
       (g::bigint * 7919) % 45000 + 1,
       ((g::bigint * 104729) % 100000) / 100.0,
       (ARRAY['new', 'paid', 'shipped', 'returned', 'cancelled'])[g % 5 + 1],
       md5(g::text) || md5((g * 3)::text),
       timestamp '2024-01-01' + (g % 366) * interval '1 day' + (g % 86400) * interval '1 second'
FROM generate_series(1, 300000) AS g;
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE INDEX orders_status_idx ON orders (status);
CREATE INDEX orders_placed_idx ON orders (placed);

CREATE TABLE regions (
    id   integer PRIMARY KEY,
    name text NOT NULL
);
INSERT INTO regions SELECT g, 'region ' || g FROM generate_series(0, 19) AS g;

CREATE TABLE categories (
    id        integer PRIMARY KEY,
    parent_id integer REFERENCES categories (id),
    label     text NOT NULL
);
INSERT INTO categories
SELECT g, CASE WHEN g = 1 THEN NULL ELSE g / 3 + 1 END, 'category ' || g
FROM generate_series(1, 3000) AS g;
CREATE INDEX categories_parent_idx ON categories (parent_id);

CREATE TABLE events (
    id      bigint NOT NULL,
    happened timestamp NOT NULL,
    kind    text NOT NULL,
    payload integer NOT NULL
) PARTITION BY RANGE (happened);
CREATE TABLE events_q1 PARTITION OF events FOR VALUES FROM ('2024-01-01') TO ('2024-04-01');
CREATE TABLE events_q2 PARTITION OF events FOR VALUES FROM ('2024-04-01') TO ('2024-07-01');
CREATE TABLE events_q3 PARTITION OF events FOR VALUES FROM ('2024-07-01') TO ('2024-10-01');
CREATE TABLE events_q4 PARTITION OF events FOR VALUES FROM ('2024-10-01') TO ('2025-01-01');
INSERT INTO events
SELECT g,
       timestamp '2024-01-01' + ((g * 7) % 365) * interval '1 day' + (g % 3600) * interval '1 second',
       (ARRAY['click', 'view', 'buy'])[g % 3 + 1],
       g % 1000
FROM generate_series(1, 200000) AS g;
CREATE INDEX events_happened_idx ON events (happened);
CREATE INDEX events_payload_idx ON events (payload);

-- A thousand partitions, for plans a thousand scans wide.
CREATE TABLE readings (id integer NOT NULL, v integer NOT NULL) PARTITION BY HASH (id);
SELECT format('CREATE TABLE readings_%s PARTITION OF readings FOR VALUES WITH (MODULUS 1000, REMAINDER %s)', r, r)
FROM generate_series(0, 999) AS r \gexec
INSERT INTO readings SELECT g, g % 100 FROM generate_series(1, 20000) AS g;

-- Fifty monthly partitions: a year's range reads twelve of them when the planner prunes
-- partitions, and all fifty when it does not.
CREATE TABLE rental_history (
    id        integer NOT NULL,
    rented_on date NOT NULL,
    fee       numeric(8, 2) NOT NULL
) PARTITION BY RANGE (rented_on);
SELECT format('CREATE TABLE rental_history_p%s PARTITION OF rental_history FOR VALUES FROM (%L) TO (%L)',
              m + 1, (date '2021-01-01' + m * interval '1 month')::date,
              (date '2021-01-01' + (m + 1) * interval '1 month')::date)
FROM generate_series(0, 49) AS m \gexec
INSERT INTO rental_history
SELECT g, date '2021-01-01' + (g % 1520), (g % 500) / 10.0
FROM generate_series(1, 50000) AS g;

-- No index at all: with sequential scans disabled, the plan keeps a disabled node.
CREATE TABLE notes (
    id   integer NOT NULL,
    body text NOT NULL
);
INSERT INTO notes SELECT g, 'note ' || g FROM generate_series(1, 5000) AS g;

-- The DML query updates this small table only, so its rolled-back row versions never
-- change the size (and so the estimates) of the tables the other queries read.
CREATE TABLE accounts (
    id      integer PRIMARY KEY,
    balance numeric(12, 2) NOT NULL
) WITH (fillfactor = 50);
INSERT INTO accounts SELECT g, g * 10 FROM generate_series(1, 1000) AS g;
CREATE TABLE account_audit (
    account_id integer NOT NULL,
    old_balance numeric(12, 2),
    new_balance numeric(12, 2)
);
CREATE FUNCTION audit_account() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO account_audit VALUES (OLD.id, OLD.balance, NEW.balance);
    RETURN NEW;
END
$$;
CREATE TRIGGER accounts_audit AFTER UPDATE ON accounts
    FOR EACH ROW EXECUTE FUNCTION audit_account();

-- A statistics target this high makes ANALYZE read every row of these tables instead of a
-- random sample, so every run gets the same estimates and the same plans.
SET default_statistics_target = 1000;
VACUUM ANALYZE;
