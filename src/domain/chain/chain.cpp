#include "domain/chain/chain.h"
#include "domain/admin/changes.h"
#include "data/chain/pgadmin.h"
#include "data/clock.h"
#include "data/decimal.h"
#include "data/db.h"
#include "data/postgres.h"

#include <QHash>
#include <QRegularExpression>
#include <tuple>

// Writes: servers (the chain's setup and links, over administrators' connections to head office
// and the shop)

namespace Chain {
namespace {

const QString SingleWord = QStringLiteral("单店");
const QString ShopWord = QStringLiteral("门店");
const QString HeadOfficeWord = QStringLiteral("总部");
const QString CataloguePublication = QStringLiteral("kxr_catalogue");

// Head office's login at shop `code`, and the shop's at head office.
QString headOfficeLogin(const QString& code) { return QStringLiteral("kxr_zb_") + code; }
QString shopLogin(const QString& code) { return QStringLiteral("kxr_md_") + code; }
// The shop's publication, and the subscriptions: at head office the shop's (named as its
// schema), at the shop the catalogue's (its slot at head office keeps the shop's name).
QString shopPublication(const QString& code) { return QStringLiteral("kxr_md_") + code; }
QString shopSubscription(const QString& code) { return shopSchema(code); }
QString catalogueSubscription(const QString& code) { return QStringLiteral("zb_") + code; }
// Head office's transfers to and from shop `code`, and the chain's shops by code and name.
QString transferPublication(const QString& code) { return QStringLiteral("kxr_db_") + code; }
// Head office's tables a shop receives beside the catalogue: written only by head office.
const QStringList DownTables = {QStringLiteral("lsdb"), QStringLiteral("lsmd")};
// The members' file and its two ledgers, head office's, sent down to every shop.
const QString MembersPublication = QStringLiteral("kxr_members");

QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString conninfo(const Server::Settings& s, const QString& user, const QString& password) {
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 connect_timeout=10")
        .arg(Pg::conninfoValue(s.host)).arg(s.port).arg(Pg::conninfoValue(s.database), user, password);
}

Role roleOf(const QString& word) {
    if (word == ShopWord) return Role::Shop;
    if (word == HeadOfficeWord) return Role::HeadOffice;
    return Role::Single;
}

// The database's role row over an administrator's connection: role word and shop code.
std::pair<QString, QString> roleRow(Pg::Admin& a) {
    const QList<QVariantList> r = a.rows(QStringLiteral("select js, mddm from public.lssz order by id limit 1"));
    if (r.isEmpty()) return {SingleWord, {}};
    return {r.first().value(0).toString(), r.first().value(1).toString()};
}

// Columns of a table in their order (public unless qualified), optionally without some.
QStringList columnsOf(Pg::Admin& a, const QString& schema, const QString& table, const QStringList& without = {}) {
    QStringList out;
    for (const QString& c : a.column(QStringLiteral("select column_name::text from information_schema.columns "
                                                    "where table_schema = ? and table_name = ? order by ordinal_position"),
                                     {schema, table}))
        if (!without.contains(c)) out << c;
    return out;
}

// What goes down of a catalogue table: every column of sp but the stock, all of the others, as
// they are when head office is made. The lists stay so after an upgrade adds a column: a shop
// still on the older program would refuse a row carrying it (docs/chain.md, upgrades).
// Goods go without the stock and without the names' sort keys (sp.pypx): each side makes those
// with its own collator (Collation::key) and writes them, which a shop may.
QStringList publishedColumns(Pg::Admin& a, const QString& table) {
    return columnsOf(a, QStringLiteral("public"), table,
                     table == u"sp" ? stockColumns() + QStringList{QStringLiteral("pypx")} : QStringList());
}

// Checks a server and a login fit for the chain's setup; throws Db::Error with what is wrong.
void checkServer(Pg::Admin& a, const QString& side) {
    if (!a.isSuperuser())
        throw Db::Error(QStringLiteral("%1服务器需要用管理员（超级用户）登录，才能建立复制").arg(side));
    QString text;
    if (a.state(&text) != Pg::State::Current)
        throw Db::Error(QStringLiteral("%1服务器上的数据库不能使用：%2").arg(side, text.isEmpty() ? QStringLiteral("没有本软件的数据") : text));
    // Row filters and column lists of publications came with PostgreSQL 15.
    if (a.scalar(QStringLiteral("select current_setting('server_version_num')::int")).toInt() < 150000)
        throw Db::Error(QStringLiteral("%1服务器的版本太旧：连锁经营需要 PostgreSQL 15 或更新的版本").arg(side));
    const QString level = a.scalar(QStringLiteral("select current_setting('wal_level')")).toString();
    if (level != u"logical")
        throw Db::Error(QStringLiteral("%1服务器的 wal_level 是 %2，需要设为 logical 并重启数据库服务器").arg(side, level));
}

// The owner of the shop's tables: the program's own login, which reads what the setup makes.
QString programOwner(Pg::Admin& a) {
    return a.scalar(QStringLiteral("select tableowner::text from pg_tables where schemaname = 'public' and tablename = 'kxr_schema'"))
        .toString();
}

// Head office's views over every shop's schema, with the shop's code in the first column md.
void makeChainViews(Pg::Admin& h, const QString& owner) {
    const QStringList codes = h.column(QStringLiteral("select mddm from public.lsmd order by mddm"));
    QStringList tables;
    for (const ShopTable& t : shopTables()) tables << t.name;
    tables << StockTable;
    for (const QString& t : std::as_const(tables)) {
        h.exec(QStringLiteral("drop view if exists chain.%1").arg(t));
        QStringList parts;
        for (const QString& code : codes)
            parts << QStringLiteral("select %1::text as md, * from %2.%3").arg(Pg::literal(code), shopSchema(code), t);
        if (parts.isEmpty()) continue;
        h.exec(QStringLiteral("create view chain.%1 as %2").arg(t, parts.join(QStringLiteral(" union all "))));
        h.exec(QStringLiteral("alter view chain.%1 owner to %2").arg(t, quotedName(owner)));
    }
    // The reports read the chain through views of the tables' own names (domain/chain/books.h); the
    // program's login owns them, so that its upgrades make them again.
    h.exec(QStringLiteral("create schema if not exists %1 authorization %2").arg(WholeChainSchema, quotedName(owner)));
    auto made = [&](const QStringList& statements) {
        for (const QString& st : statements) {
            h.exec(st);
            if (st.startsWith(QLatin1String("create view ")))
                h.exec(QStringLiteral("alter view %1 owner to %2").arg(st.section(u' ', 2, 2), quotedName(owner)));
        }
    };
    for (const ShopTable& t : shopTables()) made(Pg::wholeChainView(t.name, columnsOf(h, QStringLiteral("public"), t.name, {}), codes));
    made(Pg::chainGoodsViews(columnsOf(h, QStringLiteral("public"), QStringLiteral("sp"), {}), codes));
    // The owner's web view (its read-only logins) reads the chain as the reports do, also what
    // a later upgrade makes again.
    QStringList schemas{WholeChainSchema};
    for (const QString& code : codes) schemas << shopSchema(code);
    for (const QString& reader : h.column(QStringLiteral("select rolname::text from pg_roles "
                                                         "where rolconfig @> array['default_transaction_read_only=on']::text[]")))
        for (const QString& schema : std::as_const(schemas)) {
            h.exec(QStringLiteral("grant usage on schema %1 to %2").arg(schema, quotedName(reader)));
            h.exec(QStringLiteral("grant select on all tables in schema %1 to %2").arg(schema, quotedName(reader)));
            h.exec(QStringLiteral("alter default privileges for role %1 in schema %2 grant select on tables to %3")
                       .arg(quotedName(owner), schema, quotedName(reader)));
        }
}

// The first shop's catalogue becomes head office's (which has no goods yet): its rows under
// their ids, the sequences after them.
void seedCatalogue(Pg::Admin& from, Pg::Admin& to) {
    for (const QString& t : catalogueTables()) {
        if (t == u"lsbb") continue;   // head office's own version
        const QStringList cols = publishedColumns(from, t);
        to.exec(QStringLiteral("delete from public.%1").arg(t));
        const QString insert = QStringLiteral("insert into public.%1 (%2) overriding system value values (%3)")
                                   .arg(t, cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u','));
        for (const QVariantList& row : from.rows(QStringLiteral("select %1 from public.%2 order by id").arg(cols.join(u','), t)))
            to.exec(insert, row);
        to.exec(QStringLiteral("select setval(pg_get_serial_sequence('public.%1', 'id'), greatest((select max(id) from public.%1), 1))").arg(t));
    }
}

// The reader of the server's log made on both sides: the lines of the replication workers (a
// link stopped by an error is told only there). Runs as the administrator who made it; the
// program's login may call it and read nothing else of the log.
const char* LogReader = R"(create or replace function public.kxr_link_log() returns setof text
language plpgsql security definer set search_path = pg_catalog as $f$
declare
  f text := pg_current_logfile();
  size bigint;
  raw bytea;
  n int;
  tail text;
begin
  if f is null then return; end if;
  size := (pg_stat_file(f)).size;
  -- The last megabyte, from a line's start to a line's end: never half a character.
  raw := pg_read_binary_file(f, greatest(size - 1048576, 0), 1048576);
  if size > 1048576 then raw := substring(raw from position(decode('0a', 'hex') in raw) + 1); end if;
  n := length(raw);
  while n > 0 and get_byte(raw, n - 1) <> 10 loop n := n - 1; end loop;
  raw := substring(raw from 1 for n);
  begin
    tail := convert_from(raw, 'UTF8');
  exception when others then
    -- Lines of another encoding: the workers' own (English) stay readable.
    tail := encode(raw, 'escape');
  end;
  return query
    with t as (select x.n, x.l, substring(x.l from E'\\[(\\d+)\\]') as pid
               from regexp_split_to_table(tail, E'\n') with ordinality as x(l, n)),
         w as (select distinct t.pid from t
               where t.l ~ 'replication target relation|logical replication|has been disabled')
    select t.l from t
    where t.l ~ 'replication target relation|has been disabled' or t.pid in (select w.pid from w)
    order by t.n;
end $f$)";

// The trigger functions of shop `schema`, made at the join.
QStringList shopFunctions(const QString& schema) {
    return {
        // Stock per goods follows sp into kc, which goes up; local writes and the catalogue's
        // new and deleted goods alike.
        QStringLiteral(R"(create or replace function %1.kc_follow() returns trigger language plpgsql as $f$
begin
  if tg_op = 'DELETE' then
    delete from %1.kc where id = old.id;
    return old;
  end if;
  insert into %1.kc (id, kcsl, kcjg, kcje) values (new.id, new.kcsl, new.kcjg, new.kcje)
    on conflict (id) do update set kcsl = excluded.kcsl, kcjg = excluded.kcjg, kcje = excluded.kcje;
  return new;
end $f$)").arg(schema),
        // Head office's rows refuse a local write (the catalogue's subscription writes as a
        // replica, where this does not fire); sp's stock columns stay the shop's. An upgrade
        // of the program may write them (its rows come again from head office).
        QStringLiteral(R"(create or replace function %1.owned_by_head_office() returns trigger language plpgsql as $f$
begin
  if coalesce(current_setting('kxr.upgrade', true), '') = 'on'
     or (tg_level = 'ROW' and tg_op = 'UPDATE'
         and to_jsonb(new) - array['kcsl', 'kcjg', 'kcje'] = to_jsonb(old) - array['kcsl', 'kcjg', 'kcje']) then
    if tg_op = 'DELETE' then return old; end if;
    return new;
  end if;
  raise exception '%', tg_argv[0];
end $f$)").arg(schema),
        // A catalogue row that arrives for an id the shop has already takes its place: the first
        // copy over a shop of the same goods, an upgrade's rows made on both sides.
        QStringLiteral(R"(create or replace function %1.catalogue_arrives() returns trigger language plpgsql as $f$
declare
  n bigint;
begin
  execute format('update %I.%I t set (%s) = (select %s from (select ($1).*) r) where t.id = $2',
                 tg_table_schema, tg_table_name, tg_argv[0], tg_argv[0]) using new, new.id;
  get diagnostics n = row_count;
  if n > 0 then return null; end if;
  return new;
end $f$)").arg(schema),
    };
}

// A shop's members as its own file gives way to head office's at the join (once: before the
// members come down). A card head office has is head office's member from then on; a card it has
// not goes up to head office's file with its balances, as head office's ledger rows 调整. A card
// at both whose balance at the shop head office does not hold too (the earned points a shop of
// the earlier step sent up it does) refuses the join: two accounts of one card are the
// operator's to put together, never lost. Throws Db::Error.
struct GoingUp {
    QVariantList file;   // hykh, sj, xm, pym, dj, sr, rq, bz
    Decimal points, stored;
};
// Points a shop's audited headers carry that head office's trigger will add as the first copy
// takes them up: already in the shop's balances, so marked at head office as added.
struct Earned {
    QString number, card;
    Decimal points;
};
struct MembersAtJoin {
    QList<GoingUp> goingUp;
    QList<Earned> copied;
};
QString joinLabel(const QString& code) { return QStringLiteral("门店 %1 加入连锁时的余额").arg(code); }

MembersAtJoin membersAtJoin(Pg::Admin& s, Pg::Admin& h, const QString& code, bool copyToCome) {
    const QString label = QStringLiteral("门店 ") + code;
    MembersAtJoin out;
    for (const QVariantList& m : s.rows(QStringLiteral("select id, hykh, sj, xm, pym, dj, sr, rq, bz, jf, czye from public.hy order by id"))) {
        GoingUp g{m.mid(1, 8), Decimal::fromRaw(m[9].toLongLong()), Decimal::fromRaw(m[10].toLongLong())};
        const QVariant there = h.scalar(QStringLiteral("select id from public.hy where lower(hykh) = lower(?)"), {m[1]});
        if (!there.isValid() || there.isNull()) {
            out.goingUp << g;
            continue;
        }
        // Gone up already by a join broken off after head office's part.
        if (h.scalar(QStringLiteral("select count(*) from public.jfmx where hyid = ? and bz = ? union all "
                                    "select count(*) from public.czmx where hyid = ? and bz = ? order by 1 desc limit 1"),
                     {there, joinLabel(code), there, joinLabel(code)}).toInt() > 0)
            continue;
        // Earned here and already added at head office by its trigger.
        const QStringList sentUp = h.column(QStringLiteral("select dh from public.jfmx where hyid = ? and bz = ? and lx = '消费积分'"),
                                            {there, label});
        Decimal points = g.points;
        for (const QVariantList& r : s.rows(QStringLiteral("select dh, jf from public.jfmx where hyid = ? and lx = '消费积分'"), {m[0]}))
            if (sentUp.contains(r[0].toString())) points -= Decimal::fromRaw(r[1].toLongLong());
        if (!points.isZero() || !g.stored.isZero())
            throw Db::Error(QStringLiteral("本店会员“%1”（卡号%2）尚有总部没有的积分%3、储值余额%4元，不能加入连锁！"
                                           "请先在总部为该会员调整积分和储值，再在本店调整为零。")
                                .arg(m[3].toString(), m[1].toString(), points.toString(), g.stored.format00()));
    }
    if (copyToCome) {
        const QString books = s.scalar(QStringLiteral("select to_regclass(?)::text"), {shopSchema(code) + QStringLiteral(".xsglz")}).isNull()
            ? QStringLiteral("public") : shopSchema(code);
        for (const QVariantList& r : s.rows(QStringLiteral("select dh, hykh, hyjf from %1.xsglz where shbj = '已审核' and hyjf <> 0 "
                                                           "and hykh <> '' order by id").arg(books)))
            out.copied << Earned{r[0].toString(), r[1].toString(), Decimal::fromRaw(r[2].toLongLong())};
    }
    return out;
}

// Head office's file takes the members going up: the file's columns, and each balance as a
// ledger row of its own so that ledger and balance agree. The points of the headers the first
// copy brings are marked as added (with a row taking them off again: they are in the balances).
void takeUpMembers(Pg::Admin& h, const MembersAtJoin& members, const QString& code) {
    const QString label = joinLabel(code), earnedLabel = QStringLiteral("门店 ") + code;
    const QString day = Clock::today().toString(Qt::ISODate), time = Clock::now().time().toString(QStringLiteral("hh:mm:ss"));
    auto raw = [](Decimal d) { return QVariant::fromValue<qlonglong>(d.raw()); };
    for (const GoingUp& g : members.goingUp) {
        QVariantList values = g.file;
        values << raw(g.points) << raw(g.stored);
        const QVariant id = h.scalar(QStringLiteral("insert into public.hy (hykh, sj, xm, pym, dj, sr, rq, bz, jf, czye) "
                                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning id"),
                                     values);
        if (!g.points.isZero())
            h.exec(QStringLiteral("insert into public.jfmx (hyid, rq, sj, lx, jf, bz) values (?, ?, ?, '调整', ?, ?)"),
                   {id, day, time, raw(g.points), label});
        if (!g.stored.isZero())
            h.exec(QStringLiteral("insert into public.czmx (hyid, rq, sj, lx, je, bz) values (?, ?, ?, '调整', ?, ?)"),
                   {id, day, time, raw(g.stored), label});
    }
    for (const Earned& e : members.copied) {
        const QVariant id = h.scalar(QStringLiteral("select id from public.hy where lower(hykh) = lower(?)"), {e.card});
        if (!id.isValid() || id.isNull()
            || h.scalar(QStringLiteral("select count(*) from public.jfmx where hyid = ? and dh = ? and bz = ? and lx = '消费积分'"),
                        {id, e.number, earnedLabel}).toInt() > 0)
            continue;
        h.exec(QStringLiteral("insert into public.jfmx (hyid, rq, sj, dh, lx, jf, bz) values (?, ?, ?, ?, '消费积分', ?, ?), "
                              "(?, ?, ?, ?, '调整', ?, ?)"),
               {id, day, time, e.number, raw(e.points), earnedLabel, id, day, time, e.number, raw(-e.points), label});
    }
}

QString refusalWord(const QString& table) {
    static const QHash<QString, QString> words = {
        {QStringLiteral("sp"), QStringLiteral("商品资料")},   {QStringLiteral("lb"), QStringLiteral("商品类别")},
        {QStringLiteral("dw"), QStringLiteral("计量单位")},   {QStringLiteral("cx"), QStringLiteral("促销")},
        {QStringLiteral("hydj"), QStringLiteral("会员等级")}, {QStringLiteral("skfs"), QStringLiteral("收款方式")},
        {QStringLiteral("lsbb"), QStringLiteral("版本号")},   {QStringLiteral("lsdb"), QStringLiteral("调拨单")},
        {QStringLiteral("lsmd"), QStringLiteral("门店列表")},
        {QStringLiteral("hy"), QStringLiteral("会员资料")},   {QStringLiteral("czmx"), QStringLiteral("会员资料")},
        {QStringLiteral("jfmx"), QStringLiteral("会员资料")}, {QStringLiteral("hycs"), QStringLiteral("会员资料")},
    };
    return QStringLiteral("连锁门店不可修改总部的%1！").arg(words.value(table));
}

// Head office's transfers (lsdb), fed as the shops' books arrive (ENABLE ALWAYS: the
// subscription applies as a replica). A transfer-out's ledger rows, which arrive after its
// header in the same transaction, become lsdb's rows; taken back (un-audited) they go, unless
// received. A receipt's header (audited, or un-audited: its delete) marks the transfer received
// or not. A row that cannot be so is refused by name, which stops that shop's link.
const char* TransferOut = R"(create or replace function public.kxr_transfer_out() returns trigger
language plpgsql as $f$
declare
  shop text := substring(tg_table_schema from 4);
  reason text;
  dest text;
  r record;
begin
  if tg_op = 'INSERT' then
    execute format('select lx, dbmd from %I.rkglz where dh = $1', tg_table_schema) into reason, dest using new.dh;
    if reason = '调拨出库' then
      insert into public.lsdb (dcmd, dh, drmd, rq, txm, ppgg, dw, sl, jg, je)
        values (shop, new.dh, dest, new.rq, new.txm, new.ppgg, new.dw, -new.sl, new.jg, -new.je);
    end if;
    return null;
  end if;
  select * into r from public.lsdb where dcmd = shop and dh = old.dh and shdh <> '' limit 1;
  if found then
    raise exception '门店 % 的调拨单 % 已被门店 % 收货（调拨入库单 %），不可反审核', shop, old.dh, r.drmd, r.shdh;
  end if;
  delete from public.lsdb where dcmd = shop and dh = old.dh;
  return null;
end $f$)";

// Points a member earned at a shop, on the audited header as it arrives (and again as it is
// updated): head office's ledger brought to what the header says, for a card head office knows —
// the slip's rows 消费积分 from that shop sum to its hyjf. A header that arrives again adds
// nothing; one audited again after a give-back (which took its points off as a row 消费积分
// below zero) adds them again. A card that is not in head office's file adds nothing.
const char* MemberPoints = R"(create or replace function public.kxr_member_points() returns trigger
language plpgsql as $f$
declare
  label text := '门店 ' || substring(tg_table_schema from 4);
  m bigint;
  so_far bigint;
begin
  if new.hykh = '' or new.shbj <> '已审核' then return null; end if;
  select id into m from public.hy where lower(hykh) = lower(new.hykh) for update;
  if not found then return null; end if;
  select coalesce(sum(jf), 0) into so_far from public.jfmx
    where hyid = m and dh = new.dh and bz = label and lx = '消费积分';
  if so_far = new.hyjf then return null; end if;
  insert into public.jfmx (hyid, rq, sj, dh, lx, jf, je, czy, bz)
    values (m, new.kdrq, to_char(localtimestamp, 'HH24:MI:SS'), new.dh, '消费积分', new.hyjf - so_far, 0, new.zhidan, label);
  update public.hy set jf = jf + (new.hyjf - so_far) where id = m;
  return null;
end $f$)";

const char* TransferIn = R"(create or replace function public.kxr_transfer_in() returns trigger
language plpgsql as $f$
declare
  shop text := substring(tg_table_schema from 4);
  n bigint;
  r record;
begin
  if tg_op in ('DELETE', 'UPDATE') and old.lx = '调拨入库' and old.dbdh <> '' then
    update public.lsdb set shdh = '', shrq = ''
      where dcmd = old.dbmd and dh = old.dbdh and drmd = shop and shdh = old.dh;
  end if;
  if tg_op in ('INSERT', 'UPDATE') and new.lx = '调拨入库' and new.dbdh <> '' then
    update public.lsdb set shdh = new.dh, shrq = new.rq
      where dcmd = new.dbmd and dh = new.dbdh and drmd = shop and shdh = '';
    get diagnostics n = row_count;
    if n = 0 then
      select * into r from public.lsdb where dcmd = new.dbmd and dh = new.dbdh and drmd = shop limit 1;
      if found then
        raise exception '门店 % 的调拨入库单 %：门店 % 的调拨单 % 已由调拨入库单 % 收货', shop, new.dh, new.dbmd, new.dbdh, r.shdh;
      end if;
      raise exception '门店 % 的调拨入库单 %：总部没有门店 % 调给它的调拨单 %', shop, new.dh, new.dbmd, new.dbdh;
    end if;
  end if;
  return null;
end $f$)";

// Starts one of the chain's links again, as the administrator who owns it: what the program's
// login may do to a subscription, and nothing else.
const char* LinkEnabler = R"(create or replace function public.kxr_enable_link(link text) returns void
language plpgsql security definer set search_path = pg_catalog as $f$
begin
  if link !~ '^(md|zb)_[a-z][a-z0-9]{0,7}$' or not exists (
       select 1 from pg_subscription
       where subname = link and subdbid = (select oid from pg_database where datname = current_database())) then
    raise exception '没有链路 %', link;
  end if;
  execute format('alter subscription %I enable', link);
end $f$)";

// The log's reader and the links' starter, on either side, for the program's login.
void makeLinkFunctions(Pg::Admin& a, const QString& owner) {
    a.exec(QString::fromUtf8(LogReader));
    a.exec(QString::fromUtf8(LinkEnabler));
    for (const char* f : {"public.kxr_link_log()", "public.kxr_enable_link(text)"}) {
        a.exec(QStringLiteral("revoke all on function %1 from public").arg(QLatin1String(f)));
        a.exec(QStringLiteral("grant execute on function %1 to %2").arg(QLatin1String(f), quotedName(owner)));
    }
}

bool failed(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

} // namespace

QString roleName(Role r) {
    switch (r) {
    case Role::Shop: return ShopWord;
    case Role::HeadOffice: return HeadOfficeWord;
    case Role::Single: break;
    }
    return SingleWord;
}

const QStringList& catalogueTables() {
    static const QStringList t = {"sp", "lb", "dw", "cx", "hydj", "skfs", "lsbb"};
    return t;
}

const QStringList& stockColumns() {
    static const QStringList c = {"kcsl", "kcjg", "kcje"};
    return c;
}

const QList<ShopTable>& shopTables() {
    static const QString audited = QStringLiteral("shbj = '已审核'");
    static const QString saved = QStringLiteral("bj = 'yz'");
    static const QList<ShopTable> t = {
        {"cgglz", audited}, {"xsglz", audited}, {"rkglz", audited},   // slip headers
        {"cgglc", saved},   {"xsglc", saved},   {"rkglc", saved},     // their saved lines
        {"cgfx", {}},       {"xsfx", {}},       {"rkfx", {}},         // ledgers
        {"skfx", {}},       {"fkfx", {}},       {"szfx", {}},         // money rows
        {"jb", {}},         {"jbmx", {}},                              // shifts
        {"czrz", {}},                                                  // the journal
    };
    return t;
}

std::optional<QString> checkShopCode(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9]{0,7}$"));
    if (code.isEmpty()) return QStringLiteral("门店代码不可为空！");
    if (!plain.match(code).hasMatch()) return QStringLiteral("门店代码只能用 1 至 8 个小写字母和数字，以字母开头！");
    return std::nullopt;
}

QString shopSchema(const QString& code) { return QStringLiteral("md_") + code; }

Setup setup() {
    Setup s;
    if (!Db::onServer()) return s;
    try {
        Db::Rows r = Db::query(QStringLiteral("select js, mddm, zbdz, zbdk, zbsjk from lssz order by id limit 1"));
        if (r.next()) {
            s.role = roleOf(r.text(0));
            s.shopCode = r.text(1);
            s.headOffice = Server::Settings{r.text(2), int(r.integer(3)), r.text(4), {}};
        }
    } catch (const Db::Error&) {
        // A database without the table is a single shop.
    }
    return s;
}

Role role() { return setup().role; }

QString catalogueRefusal() { return role() == Role::Shop ? refusalWord(QStringLiteral("sp")) : QString(); }

QString memberRefusal() { return role() == Role::Shop ? refusalWord(QStringLiteral("hy")) : QString(); }

const QStringList& memberTables() {
    static const QStringList t = {"hy", "czmx", "jfmx", "hycs"};
    return t;
}

bool makeHeadOffice(const Server::Settings& hq, const QString& password, QString* why) {
    Pg::Admin h;
    QString reason;
    if (!h.open(hq, password, &reason)) return failed(why, reason);
    try {
        checkServer(h, HeadOfficeWord);
        const auto [word, code] = roleRow(h);
        if (word == HeadOfficeWord) throw Db::Error(QStringLiteral("这个数据库已经是总部！"));
        if (word == ShopWord) throw Db::Error(QStringLiteral("这个数据库是门店 %1，不能设为总部！").arg(code));
        const QString owner = programOwner(h);
        h.begin();
        try {
            // The program's login owns the views (an upgrade makes them again), the
            // administrator the log's reader.
            h.exec(QStringLiteral("create schema if not exists chain authorization %1").arg(quotedName(owner)));
            QStringList parts;
            for (const QString& t : catalogueTables())
                parts << QStringLiteral("public.%1 (%2)").arg(t, publishedColumns(h, t).join(u','));
            h.exec(QStringLiteral("create publication %1 for table %2 with (publish = 'insert, update, delete')")
                       .arg(CataloguePublication, parts.join(QStringLiteral(", "))));
            makeLinkFunctions(h, owner);
            // Head office's schema version goes down with the catalogue (lsbb): the shops
            // upgrade after it.
            h.exec(QStringLiteral("update public.lsbb set bb = (select user_version from public.kxr_schema)"));
            h.exec(QStringLiteral("create or replace function public.kxr_version_follows() returns trigger language plpgsql as "
                                  "$f$ begin update public.lsbb set bb = new.user_version; return new; end $f$"));
            h.exec(QStringLiteral("create trigger kxr_version after update of user_version on public.kxr_schema "
                                  "for each row execute function public.kxr_version_follows()"));
            h.exec(QStringLiteral("update public.lssz set js = ?, mddm = '', zbdz = '', zbsjk = ''"), {HeadOfficeWord});
            h.commit();
        } catch (...) {
            h.rollback();
            throw;
        }
    } catch (const Db::Error& e) {
        return failed(why, e.text());
    }
    if (Db::isOpen()) Changes::shop();
    return true;
}

bool joinShop(const Server::Settings& shop, const QString& shopPassword, const Server::Settings& hq,
              const QString& hqPassword, const QString& code, const Reach& reach, QString* why) {
    if (auto r = checkShopCode(code)) return failed(why, *r);
    // The shop's server as head office's reaches it.
    Server::Settings seen = shop;
    if (!reach.host.trimmed().isEmpty()) seen.host = reach.host.trimmed();
    if (reach.port > 0) seen.port = reach.port;
    if (seen.port > 65535) return failed(why, QStringLiteral("端口号不正确！"));
    if (shop.host.trimmed() == hq.host.trimmed() && shop.port == hq.port && shop.database == hq.database)
        return failed(why, QStringLiteral("门店与总部不能是同一个数据库！"));
    Pg::Admin s, h;
    QString reason;
    if (!h.open(hq, hqPassword, &reason)) return failed(why, QStringLiteral("连接总部服务器失败：") + reason);
    if (!s.open(shop, shopPassword, &reason)) return failed(why, QStringLiteral("连接门店服务器失败：") + reason);
    const QString schema = shopSchema(code);
    QString toShop, toHq;   // the replication logins' passwords at the shop and at head office
    try {
        checkServer(h, HeadOfficeWord);
        checkServer(s, ShopWord);
        if (roleRow(h).first != HeadOfficeWord) throw Db::Error(QStringLiteral("总部的数据库还没有设为总部！"));
        const auto [word, ownCode] = roleRow(s);
        if (word == HeadOfficeWord) throw Db::Error(QStringLiteral("门店的数据库是总部，不能加入连锁！"));
        const bool finishing = word == ShopWord;
        if (finishing && ownCode != code)
            throw Db::Error(QStringLiteral("门店的数据库已是门店 %1！").arg(ownCode));
        const QList<QVariantList> listed =
            h.rows(QStringLiteral("select dz, dk, sjk from public.lsmd where mddm = ?"), {code});
        // A code head office has for another shop is refused; the same shop joining again (to
        // finish a join broken off, or under another address) is not.
        const bool subscribed =
            h.scalar(QStringLiteral("select count(*) from pg_subscription where subname = ?"), {shopSubscription(code)}).toInt() > 0;
        if (!listed.isEmpty() && !finishing && subscribed
            && (listed.first().value(0).toString() != seen.host || listed.first().value(1).toInt() != seen.port
                || listed.first().value(2).toString() != seen.database))
            throw Db::Error(QStringLiteral("总部已有门店代码 %1，请换一个代码！").arg(code));
        if (listed.isEmpty() && !h.scalar(QStringLiteral("select to_regnamespace(?)::text"), {schema}).isNull())
            throw Db::Error(QStringLiteral("总部服务器上已有 %1，请换一个门店代码！").arg(schema));

        // The shop's goods must be head office's, or head office has none and takes the shop's.
        const qint64 hqGoods = h.scalar(QStringLiteral("select count(*) from public.sp")).toLongLong();
        bool seed = false;
        if (!finishing) {
            const QList<QVariantList> goods = s.rows(QStringLiteral("select id, txm, ppgg, dw from public.sp order by id"));
            seed = hqGoods == 0 && !goods.isEmpty();
            if (!seed) {
                QHash<qint64, QStringList> hqKeys;
                for (const QVariantList& r : h.rows(QStringLiteral("select id, txm, ppgg, dw from public.sp")))
                    hqKeys.insert(r[0].toLongLong(), {r[1].toString(), r[2].toString(), r[3].toString()});
                for (const QVariantList& r : goods) {
                    const QStringList key{r[1].toString(), r[2].toString(), r[3].toString()};
                    if (hqKeys.value(r[0].toLongLong()) != key)
                        throw Db::Error(QStringLiteral("门店的商品“%1”与总部的商品资料不一致，不能加入连锁！")
                                            .arg(key.join(u' ').simplified()));
                }
            }
        }
        // The shop's tables move under its programs' statements: no other till may be working.
        const QString mine = Db::isOpen() && Db::onServer() ? Pg::sessionName(Db::ownerToken()) : QString();
        const qint64 others = s.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                      "and pid <> pg_backend_pid() and application_name like 'kxr %' "
                                                      "and application_name <> ?"),
                                       {mine})
                                  .toLongLong();
        if (others > 0 && !finishing)
            throw Db::Error(QStringLiteral("还有 %1 台电脑连接着本店的数据库，请先退出它们的软件再加入连锁！").arg(others));
        const QString shopName = s.scalar(QStringLiteral("select mczc from public.danwei order by id limit 1")).toString();
        // The members come down once; the shop's own file gives way to head office's then.
        const bool membersDown =
            s.scalar(QStringLiteral("select count(*) from pg_subscription where subname = ? and ? = any(subpublications)"),
                     {catalogueSubscription(code), MembersPublication}).toInt() > 0;
        const MembersAtJoin members = membersDown ? MembersAtJoin() : membersAtJoin(s, h, code, !subscribed);
        const QString hqOwner = programOwner(h), shopOwner = programOwner(s);
        toShop = Pg::generatedPassword();
        toHq = Pg::generatedPassword();

        // Head office: the shop's login, its schema, its row, the views.
        h.begin();
        try {
            const QString login = shopLogin(code);
            const bool exists = h.scalar(QStringLiteral("select count(*) from pg_roles where rolname = ?"), {login}).toInt() > 0;
            h.exec(QStringLiteral("%1 role %2 with login replication nosuperuser nocreatedb nocreaterole password '%3'")
                       .arg(exists ? QStringLiteral("alter") : QStringLiteral("create"), login, toHq));
            h.exec(QStringLiteral("grant usage on schema public to %1").arg(login));
            h.exec(QStringLiteral("grant select on %1 to %2")
                       .arg(QStringList(catalogueTables()).replaceInStrings(QRegularExpression(QStringLiteral("^")), QStringLiteral("public.")).join(u','), login));
            h.exec(QStringLiteral("create schema if not exists %1 authorization %2").arg(schema, quotedName(hqOwner)));
            // The subscription writes them as its owner; the program's login owns them, so that
            // its upgrades add their columns here too.
            for (const ShopTable& t : shopTables()) {
                h.exec(QStringLiteral("create table if not exists %1.%2 (like public.%2 including all)").arg(schema, t.name));
                h.exec(QStringLiteral("alter table %1.%2 owner to %3").arg(schema, t.name, quotedName(hqOwner)));
            }
            h.exec(QStringLiteral("create table if not exists %1.kc (id bigint primary key, kcsl public.fixed4 not null default 0, "
                                  "kcjg public.fixed4 not null default 0, kcje public.fixed4 not null default 0)").arg(schema));
            h.exec(QStringLiteral("alter table %1.kc owner to %2").arg(schema, quotedName(hqOwner)));
            if (seed) seedCatalogue(s, h);
            if (listed.isEmpty())
                h.exec(QStringLiteral("insert into public.lsmd (mddm, mc, dz, dk, sjk, rq) values (?, ?, ?, ?, ?, ?)"),
                       {code, shopName, seen.host, seen.port, seen.database, Clock::today().toString(Qt::ISODate)});
            else
                h.exec(QStringLiteral("update public.lsmd set mc = ?, dz = ?, dk = ?, sjk = ? where mddm = ?"),
                       {shopName, seen.host, seen.port, seen.database, code});
            makeChainViews(h, hqOwner);
            // Transfers: fed by the shop's arriving rows, sent down to the two shops concerned.
            h.exec(QString::fromUtf8(TransferOut));
            h.exec(QString::fromUtf8(TransferIn));
            for (const auto& [table, events, function] : {std::tuple{"rkfx", "insert or delete", "kxr_transfer_out"},
                                                          std::tuple{"rkglz", "insert or update or delete", "kxr_transfer_in"}}) {
                h.exec(QStringLiteral("drop trigger if exists kxr_transfer on %1.%2").arg(schema, QLatin1String(table)));
                h.exec(QStringLiteral("create trigger kxr_transfer after %1 on %2.%3 for each row execute function public.%4()")
                           .arg(QLatin1String(events), schema, QLatin1String(table), QLatin1String(function)));
                h.exec(QStringLiteral("alter table %1.%2 enable always trigger kxr_transfer").arg(schema, QLatin1String(table)));
            }
            h.exec(QString::fromUtf8(MemberPoints));
            h.exec(QStringLiteral("drop trigger if exists kxr_member_points on %1.xsglz").arg(schema));
            h.exec(QStringLiteral("create trigger kxr_member_points after insert or update on %1.xsglz for each row "
                                  "execute function public.kxr_member_points()").arg(schema));
            h.exec(QStringLiteral("alter table %1.xsglz enable always trigger kxr_member_points").arg(schema));
            h.exec(QStringLiteral("alter table public.lsdb replica identity full"));
            h.exec(QStringLiteral("grant select on public.lsdb, public.lsmd to %1").arg(login));
            // A member's stored value and points are spent at head office over the shop's login.
            h.exec(QStringLiteral("grant select, update on public.hy to %1").arg(login));
            h.exec(QStringLiteral("grant select, insert on public.czmx, public.jfmx to %1").arg(login));
            for (const char* t : {"czmx", "jfmx"})
                if (const QString seq = h.scalar(QStringLiteral("select pg_get_serial_sequence(?, 'id')"),
                                                 {QStringLiteral("public.") + QLatin1String(t)}).toString();
                    !seq.isEmpty())
                    h.exec(QStringLiteral("grant usage on sequence %1 to %2").arg(seq, login));
            if (h.scalar(QStringLiteral("select count(*) from pg_publication where pubname = ?"), {transferPublication(code)}).toInt() == 0)
                h.exec(QStringLiteral("create publication %1 for table public.lsdb where (dcmd = %2 or drmd = %2), "
                                      "public.lsmd (id, mddm, mc) with (publish = 'insert, update, delete')")
                           .arg(transferPublication(code), Pg::literal(code)));
            // The members' file and ledgers go down to every shop, with their columns as the
            // catalogue's (fixed when made); a shop's give-back reads its headers here.
            takeUpMembers(h, members, code);
            if (h.scalar(QStringLiteral("select count(*) from pg_publication where pubname = ?"), {MembersPublication}).toInt() == 0) {
                QStringList parts;
                for (const QString& t : memberTables())
                    parts << QStringLiteral("public.%1 (%2)").arg(t, publishedColumns(h, t).join(u','));
                h.exec(QStringLiteral("create publication %1 for table %2 with (publish = 'insert, update, delete')")
                           .arg(MembersPublication, parts.join(QStringLiteral(", "))));
            }
            for (const QString& t : memberTables()) h.exec(QStringLiteral("grant select on public.%1 to %2").arg(t, login));
            h.exec(QStringLiteral("grant usage on schema %1 to %2").arg(schema, login));
            h.exec(QStringLiteral("grant select on %1.xsglz to %2").arg(schema, login));
            h.commit();
        } catch (...) {
            h.rollback();
            throw;
        }

        // The shop: head office's login, its books into its schema, published; the catalogue's
        // guards; the role.
        s.begin();
        try {
            const QString login = headOfficeLogin(code);
            const bool exists = s.scalar(QStringLiteral("select count(*) from pg_roles where rolname = ?"), {login}).toInt() > 0;
            s.exec(QStringLiteral("%1 role %2 with login replication nosuperuser nocreatedb nocreaterole password '%3'")
                       .arg(exists ? QStringLiteral("alter") : QStringLiteral("create"), login, toShop));
            s.exec(QStringLiteral("create schema if not exists %1 authorization %2").arg(schema, quotedName(shopOwner)));
            QStringList published;
            for (const ShopTable& t : shopTables()) {
                if (!s.scalar(QStringLiteral("select to_regclass(?)::text"), {QStringLiteral("public.") + t.name}).isNull())
                    s.exec(QStringLiteral("alter table public.%1 set schema %2").arg(t.name, schema));
                // A row filter on updates and deletes needs the whole old row.
                if (!t.upWhen.isEmpty()) s.exec(QStringLiteral("alter table %1.%2 replica identity full").arg(schema, t.name));
                published << QStringLiteral("%1.%2%3").arg(schema, t.name,
                                                             t.upWhen.isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(t.upWhen));
            }
            s.exec(QStringLiteral("create table if not exists %1.kc (id bigint primary key, kcsl public.fixed4 not null default 0, "
                                  "kcjg public.fixed4 not null default 0, kcje public.fixed4 not null default 0)").arg(schema));
            s.exec(QStringLiteral("alter table %1.kc owner to %2").arg(schema, quotedName(shopOwner)));
            s.exec(QStringLiteral("insert into %1.kc (id, kcsl, kcjg, kcje) select id, kcsl, kcjg, kcje from public.sp "
                                  "on conflict (id) do update set kcsl = excluded.kcsl, kcjg = excluded.kcjg, kcje = excluded.kcje").arg(schema));
            published << QStringLiteral("%1.kc").arg(schema);
            for (const QString& f : shopFunctions(schema)) s.exec(f);
            s.exec(QStringLiteral("drop trigger if exists kxr_kc on public.sp"));
            s.exec(QStringLiteral("create trigger kxr_kc after insert or delete or update of kcsl, kcjg, kcje on public.sp "
                                  "for each row execute function %1.kc_follow()").arg(schema));
            s.exec(QStringLiteral("alter table public.sp enable always trigger kxr_kc"));
            for (const QString& t : catalogueTables()) {
                const QString word = Pg::literal(refusalWord(t));
                s.exec(QStringLiteral("drop trigger if exists kxr_owned on public.%1").arg(t));
                s.exec(QStringLiteral("drop trigger if exists kxr_owned_all on public.%1").arg(t));
                // An update of sp's stock alone (every sale) does not fire it.
                if (t == u"sp")
                    s.exec(QStringLiteral("create trigger kxr_owned before insert or delete or update of %1 on public.sp "
                                          "for each row execute function %2.owned_by_head_office(%3)")
                               .arg(publishedColumns(s, t).join(u','), schema, word));
                s.exec(QStringLiteral("create trigger kxr_owned_all before %1 on public.%2 for each statement "
                                      "execute function %3.owned_by_head_office(%4)")
                           .arg(t == u"sp" ? QStringLiteral("truncate") : QStringLiteral("insert or update or delete or truncate"),
                                t, schema, word));
                s.exec(QStringLiteral("drop trigger if exists kxr_arrives on public.%1").arg(t));
                QStringList cols = publishedColumns(s, t);
                cols.removeAll(QStringLiteral("id"));
                s.exec(QStringLiteral("create trigger kxr_arrives before insert on public.%1 for each row "
                                      "execute function %2.catalogue_arrives(%3)").arg(t, schema, Pg::literal(cols.join(u','))));
                s.exec(QStringLiteral("alter table public.%1 enable replica trigger kxr_arrives").arg(t));
            }
            for (const QString& t : DownTables) {
                s.exec(QStringLiteral("drop trigger if exists kxr_owned_all on public.%1").arg(t));
                s.exec(QStringLiteral("create trigger kxr_owned_all before insert or update or delete or truncate on public.%1 "
                                      "for each statement execute function %2.owned_by_head_office(%3)")
                           .arg(t, schema, Pg::literal(refusalWord(t))));
            }
            // Head office's members replace the shop's own (those went up, or head office has the
            // card): the first copy then meets no row of the shop's.
            // Its former rows are kept beside its books (md_<code>.hy_before_join, …), its history.
            for (const QString& t : memberTables()) {
                s.exec(QStringLiteral("drop trigger if exists kxr_owned_all on public.%1").arg(t));
                if (!membersDown) {
                    if (s.scalar(QStringLiteral("select to_regclass(?)::text"), {QStringLiteral("%1.%2_before_join").arg(schema, t)}).isNull())
                        s.exec(QStringLiteral("create table %1.%2_before_join as select * from public.%2").arg(schema, t));
                    else
                        s.exec(QStringLiteral("insert into %1.%2_before_join select * from public.%2").arg(schema, t));
                    s.exec(QStringLiteral("alter table %1.%2_before_join owner to %3").arg(schema, t, quotedName(shopOwner)));
                    s.exec(QStringLiteral("delete from public.%1").arg(t));
                }
                s.exec(QStringLiteral("create trigger kxr_owned_all before insert or update or delete or truncate on public.%1 "
                                      "for each statement execute function %2.owned_by_head_office(%3)")
                           .arg(t, schema, Pg::literal(refusalWord(t))));
            }
            // The movement slip's reasons offer the transfer out (a receipt comes from 调拨入库).
            s.exec(QStringLiteral("insert into public.rklx (lx) select '调拨出库' "
                                  "where not exists (select 1 from public.rklx where lx = '调拨出库')"));
            makeLinkFunctions(s, shopOwner);
            s.exec(QStringLiteral("grant usage on schema %1 to %2").arg(schema, headOfficeLogin(code)));
            s.exec(QStringLiteral("grant select on all tables in schema %1 to %2").arg(schema, headOfficeLogin(code)));
            if (s.scalar(QStringLiteral("select count(*) from pg_publication where pubname = ?"), {shopPublication(code)}).toInt() == 0)
                s.exec(QStringLiteral("create publication %1 for table %2 with (publish = 'insert, update, delete')")
                           .arg(shopPublication(code), published.join(QStringLiteral(", "))));
            s.exec(QStringLiteral("alter database %1 set search_path = %2, public").arg(quotedName(shop.database), schema));
            s.exec(QStringLiteral("update public.lssz set js = ?, mddm = ?, zbdz = ?, zbdk = ?, zbsjk = ?"),
                   {ShopWord, code, hq.host, hq.port, hq.database});
            s.commit();
        } catch (...) {
            s.rollback();
            throw;
        }

        // The subscriptions, outside a transaction (each makes its slot on the other server).
        // Head office's first copy takes up the books the shop has; the shop's, the catalogue.
        // A failure here leaves both sides ready: joining again with the code finishes it.
        auto subscribe = [](Pg::Admin& at, const QString& name, const QString& info, const QStringList& publications,
                            const QString& failure) {
            try {
                if (at.scalar(QStringLiteral("select count(*) from pg_subscription where subname = ?"), {name}).toInt() > 0) {
                    at.exec(QStringLiteral("alter subscription %1 connection %2").arg(name, Pg::literal(info)));
                    // A shop that joined before transfers: head office's transfers added.
                    for (const QString& p : publications)
                        if (at.scalar(QStringLiteral("select count(*) from pg_subscription where subname = ? and ? = any(subpublications)"),
                                      {name, p}).toInt() == 0)
                            at.exec(QStringLiteral("alter subscription %1 add publication %2").arg(name, p));
                } else {
                    at.exec(QStringLiteral("create subscription %1 connection %2 publication %3 with (disable_on_error = true)")
                                .arg(name, Pg::literal(info), publications.join(QStringLiteral(", "))));
                }
            } catch (const Db::Error& e) {
                throw Db::Error(failure + e.text());
            }
        };
        const QString again = QStringLiteral("（改正后再按“加入连锁”即可完成）");
        subscribe(h, shopSubscription(code), conninfo(seen, headOfficeLogin(code), toShop), {shopPublication(code)},
                  QStringLiteral("总部服务器连接不上本店服务器 %1:%2%3：").arg(seen.host).arg(seen.port).arg(again));
        subscribe(s, catalogueSubscription(code), conninfo(hq, shopLogin(code), toHq), {CataloguePublication, transferPublication(code), MembersPublication},
                  QStringLiteral("本店服务器连接不上总部服务器 %1:%2%3：").arg(hq.host).arg(hq.port).arg(again));
    } catch (const Db::Error& e) {
        return failed(why, e.text());
    }
    // The PC working on the shop's database keeps the replication logins beside its own (the
    // subscriptions hold them too: joining again with the code makes new ones), and the program
    // follows the new search_path at once.
    const std::optional<Server::Settings> own = Server::read();
    if (own && own->host == shop.host && own->port == shop.port && own->database == shop.database) {
        Server::setReplicationLogin(Server::Replication::Up, {headOfficeLogin(code), toShop});
        Server::setReplicationLogin(Server::Replication::Down, {shopLogin(code), toHq});
    }
    if (Db::isOpen() && Db::onServer() && own && own->host == shop.host && own->port == shop.port && own->database == shop.database) {
        try {
            Db::scalar(QStringLiteral("select set_config('search_path', ?, false)"), {schema + QStringLiteral(", public")});
        } catch (const Db::Error&) {
            // The next start takes it from the database.
        }
        Changes::shop();
    }
    return true;
}

bool Link::lineLost() const {
    // A refused row names the table it was applying; the line's errors are libpq's and the
    // walreceiver's own.
    static const QRegularExpression line(QStringLiteral("could not (receive|send|connect)|server closed the connection|"
                                                        "due to timeout|connection to server|terminating connection|"
                                                        "shutting down|starting up|stream from publisher has ended"));
    return !enabled && !error.contains(QLatin1String("replication target relation")) && line.match(error).hasMatch();
}

QString Link::state() const {
    if (!enabled) return lineLost() ? QStringLiteral("线路中断") : QStringLiteral("已停止");
    return running ? QStringLiteral("正常") : QStringLiteral("未连接");
}

namespace {

// The words the server logged when `subscription` (of oid `oid`) stopped: its error, detail and
// what it was applying (table, the remote transaction's end). The error's context names the
// subscription's origin pg_<oid>; the line saying it was disabled comes after the catalogue has
// it so, and the log collector writes a moment later: either finds it. "" when the log does not tell.
QString stoppedBecause(const QStringList& lines, const QString& subscription, qint64 oid) {
    static const QRegularExpression pidOf(QStringLiteral("\\[(\\d+)\\]"));
    const QString disabled = QStringLiteral("\"%1\" has been disabled").arg(subscription);
    const QString origin = QStringLiteral("replication origin \"pg_%1\"").arg(oid);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].contains(disabled) && !lines[i].contains(origin)) continue;
        const QString pid = pidOf.match(lines[i]).captured(1);
        QStringList parts;
        for (qsizetype k = i; k >= 0 && parts.size() < 3; --k) {
            if (!pid.isEmpty() && pidOf.match(lines[k]).captured(1) != pid) continue;
            for (const char* tag : {"ERROR:", "DETAIL:", "CONTEXT:"}) {
                const qsizetype at = lines[k].indexOf(QLatin1String(tag));
                if (at >= 0) parts.prepend(lines[k].mid(at + qsizetype(qstrlen(tag))).trimmed());
            }
            if (lines[k].contains(QLatin1String("ERROR:"))) break;
        }
        if (!parts.isEmpty()) return parts.join(QStringLiteral("；"));
    }
    return {};
}

} // namespace

bool restartLink(const Server::Settings& server, const QString& password, const QString& code, QString* why) {
    if (auto r = checkShopCode(code)) return failed(why, *r);
    Pg::Admin a;
    QString reason;
    if (!a.open(server, password, &reason)) return failed(why, reason);
    try {
        if (!a.isSuperuser()) throw Db::Error(QStringLiteral("需要用服务器的管理员（超级用户）登录，才能重新启动链路"));
        // Head office's link from the shop, or the shop's from head office.
        const QString name = a.scalar(QStringLiteral("select subname::text from pg_subscription where subname in (?, ?) "
                                                     "and subdbid = (select oid from pg_database where datname = current_database())"),
                                      {shopSubscription(code), catalogueSubscription(code)})
                                 .toString();
        if (name.isEmpty()) throw Db::Error(QStringLiteral("这个数据库没有门店 %1 的链路！").arg(code));
        a.exec(QStringLiteral("alter subscription %1 enable").arg(name));
    } catch (const Db::Error& e) {
        return failed(why, e.text());
    }
    return true;
}

namespace {

// The links of the subscriptions `sql` gives (code, name, subscription's name), read on the
// program's connection, with the error of each stopped one from the server's log.
QList<Link> readLinks(const QString& sql) {
    QList<Link> out;
    QStringList names;
    QList<qint64> oids;
    Db::Rows r = Db::query(QStringLiteral(
        "select l.code, l.name, l.sub, coalesce(s.subenabled, false), st.pid is not null, st.last_msg_receipt_time, "
        "extract(epoch from st.last_msg_receipt_time - st.last_msg_send_time)::float8, "
        "coalesce(ss.apply_error_count, 0) + coalesce(ss.sync_error_count, 0), s.oid "
        "from (%1) l "
        "left join pg_subscription s on s.subname::text = l.sub "
        " and s.subdbid = (select oid from pg_database where datname = current_database()) "
        "left join pg_stat_subscription st on st.subid = s.oid and st.relid is null "
        "left join pg_stat_subscription_stats ss on ss.subid = s.oid "
        "order by l.code").arg(sql));
    bool anyStopped = false;
    while (r.next()) {
        Link l;
        l.shop = r.text(0);
        l.name = r.text(1);
        names << r.text(2);
        l.subscription = r.text(2);
        l.enabled = r.value(3).toBool();
        l.running = r.value(4).toBool();
        l.lastReceived = r.value(5).toDateTime();
        if (!r.isNull(6)) l.lagSeconds = r.value(6).toDouble();
        l.errors = r.integer(7);
        oids << (r.isNull(8) ? 0 : r.integer(8));
        anyStopped = anyStopped || !l.enabled;
        out << l;
    }
    if (!anyStopped) return out;
    QStringList lines;
    QString unreadable;
    try {
        Db::Rows log = Db::query(QStringLiteral("select * from public.kxr_link_log()"));
        while (log.next()) lines << log.text(0);
    } catch (const Db::Error& e) {
        unreadable = e.text();
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        Link& l = out[i];
        if (l.enabled) continue;
        l.error = stoppedBecause(lines, names[i], oids[i]);
        if (l.error.isEmpty())
            l.error = unreadable.isEmpty() ? QStringLiteral("服务器日志中没有找到原因（请查看数据库服务器的日志）")
                                           : QStringLiteral("无法读取服务器日志：") + unreadable;
    }
    return out;
}

} // namespace

int resumeLinks() {
    try {
        if (!Db::isOpen() || !Db::onServer() || Db::inTransaction()) return 0;
        QList<Link> stopped;
        switch (role()) {
        case Role::HeadOffice: stopped = links(); break;
        case Role::Shop:
            if (const std::optional<Link> l = catalogueLink()) stopped << *l;
            break;
        case Role::Single: return 0;
        }
        int started = 0;
        for (const Link& l : std::as_const(stopped))
            if (l.lineLost()) {
                Db::scalar(QStringLiteral("select public.kxr_enable_link(?)"), {l.subscription});
                ++started;
            }
        return started;
    } catch (...) {
        return 0;
    }
}

std::optional<Link> catalogueLink() {
    const Setup s = setup();
    if (s.role != Role::Shop) return std::nullopt;
    const QList<Link> l = readLinks(QStringLiteral("select %1::text as code, %2::text as name, %3::text as sub")
                                        .arg(Pg::literal(s.shopCode), Pg::literal(HeadOfficeWord),
                                             Pg::literal(catalogueSubscription(s.shopCode))));
    return l.isEmpty() ? std::nullopt : std::optional<Link>(l.first());
}

QList<Link> links() {
    return readLinks(QStringLiteral("select mddm as code, mc as name, 'md_' || mddm as sub from lsmd"));
}

} // namespace Chain
