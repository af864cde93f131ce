#pragma once
// Kept apart from the test: moc does not read raw string literals.

// Procedures and functions of every shape the builder meets, with names that need quotes.
inline const char* const kFixture = R"SQL(
create schema "my sch";
create schema "Отчёты";
create procedure public.calc_order(p_order_id int, inout p_comment varchar(100), out p_total numeric(18,2),
  p_note text default 'n/a') language plpgsql as $$ begin p_total := p_order_id * 1.5; p_comment := p_comment || '!'; end $$;
create function public.rate(p_amount numeric(18,2), p_code varchar(100)) returns numeric language sql
  as $$ select coalesce(p_amount, 2.5) $$;
create function public.over(a int) returns int language sql as $$ select a $$;
create function public.over(a text, "B" text) returns text language sql as $$ select a || "B" $$;
create function public.noargs() returns int language sql as $$ select 7 $$;
create procedure public.noproc() language sql as $$ select 1 $$;
create function "my sch"."it's.odd ]"("Ab c" int) returns int language sql as $$ select 1 $$;
create function "Отчёты"."Сводка"(за_год int default 2024) returns text language sql as $$ select 'итог ' || за_год $$;
create function public.vari(n int, variadic vals numeric[]) returns int language sql as $$ select n $$;
create function public.setf() returns setof int language sql as $$ select 1 $$;
create function public.unnamed(int, text) returns int language sql as $$ select $1 $$;
)SQL";
