#pragma once
// Databases the catalogue tests read: procedures and functions that call each other on the
// test PostgreSQL, and a SQLite file with triggers and views.
#include <QString>

#include "testenv.h"

namespace catfixture {

// Names in the PostgreSQL fixture.
inline const int ChainLength = 120; // chain_000 calls chain_001 ... calls chain_119
inline const int Fillers = 150;     // filler_000 ... : enough entries for several progress steps

// Creates the database (fresh) and returns its name:
//   public.leaf(int)            function, calls nothing
//   public.fact(int)            function, calls itself
//   public."Mixed"(int)         function with a parsed body (BEGIN ATOMIC): calls leaf
//   public.over(int), over(text) one entry for both overloads
//   public.apple, public."Banana"  for the case-insensitive order
//   public.big_body()           function whose body is about 100 KB
//   public.setret(), myagg      a set-returning function and an aggregate: never loaded
//   app.only_funcs()            procedure that calls only functions (leaf, fact)
//   app.doit(int)               procedure: calls leaf, "Mixed" and app.other; mentions fact
//                               only in a comment and a string
//   app.other()                 procedure
//   "отчёты"."Сводка"()        function with a Cyrillic schema, name and body
//   public.chain_NNN()          the chain above
//   public.filler_NNN()         functions calling nothing
inline QString createPgCatalogue(const QString& name) {
  const QString db = testenv::pgFreshDatabase(name);
  const bool ok = testenv::pgExec(QStringLiteral(R"SQL(
create schema app;
create schema "отчёты";
create function public.leaf(a int) returns int language sql as $$ select a + 1 $$;
create function public.fact(n int) returns int language plpgsql as $$
begin
  if n <= 1 then return 1; end if;
  return n * fact(n - 1);
end $$;
create function public."Mixed"(a int) returns int language sql begin atomic select leaf(a); end;
create function public.over(a int) returns int language sql as $$ select a $$;
create function public.over(a text) returns text language sql as $$ select a $$;
create function public.apple() returns int language sql as $$ select 1 $$;
create function public."Banana"() returns int language sql as $$ select 2 $$;
create function public.setret() returns setof int language sql as $$ select 1 $$;
create aggregate public.myagg(int) (sfunc = int4pl, stype = int);
create procedure app.only_funcs() language plpgsql as $$ begin perform public.leaf(1); perform fact(3); end $$;
create procedure app.other() language sql as $$ select 1 $$;
create procedure app.doit(x int) language plpgsql as $$
begin
  -- fact(2) is only mentioned here
  raise notice 'and here: fact(3)';
  perform public.leaf(x);
  perform "Mixed"(x);
  call app.other();
end $$;
create function "отчёты"."Сводка"() returns text language sql as $$ select 'Итого: ' || leaf(1) $$;
do $$
declare
  body text := repeat('-- ' || repeat('x', 96) || E'\n', 1000);
begin
  execute format('create function public.big_body() returns int language plpgsql as %L', 'begin' || E'\n' || body || 'return 1; end');
  for i in 0..%1 loop
    execute format('create function public.chain_%s() returns int language plpgsql as $b$ begin return %s; end $b$',
                   lpad(i::text, 3, '0'),
                   case when i < %1 then 'chain_' || lpad((i + 1)::text, 3, '0') || '()' else '0' end);
  end loop;
  for i in 0..%2 loop
    execute format('create function public.filler_%s() returns int language sql as $b$ select %s $b$', lpad(i::text, 3, '0'), i);
  end loop;
end $$;
)SQL")
                                      .arg(ChainLength - 1)
                                      .arg(Fillers - 1),
                                  db);
  return ok ? db : QString();
}

// Entries of the PostgreSQL fixture that the catalogue holds with procedures and functions.
inline int pgEntryCount() { return 11 + ChainLength + Fillers; }

// A SQLite file with two tables, a view and two triggers.
inline QString createSqliteCatalogue(const QString& file) {
  QFile::remove(file);
  testenv::sqliteExec(file, QStringLiteral(R"SQL(
create table items (id integer primary key, title text, qty integer);
create table log (at text default (datetime('now')), what text);
create view big_items as select * from items where qty > 10;
create trigger items_ai after insert on items begin insert into log (what) values ('добавлено ' || new.title); end;
create trigger items_ad after delete on items begin insert into log (what) values ('deleted'); end;
)SQL"));
  return file;
}

} // namespace catfixture
