-- Quvo 进销存 database schema (SQLite).
-- Text columns are never NULL; dates (drq, djrq) are TEXT 'yyyy-MM-dd'; money and quantities are REAL.
-- Bill and receipt numbers (digits and "HK") are COLLATE NOCASE so that one index serves
-- both '=' and the case-insensitive LIKE 'prefix%' of the numbering.
-- iid columns are AUTOINCREMENT so that an id is never handed out twice, even after deletes.
PRAGMA foreign_keys = OFF;

-- Saved bill lines. x_djmxlsb (the draft) has exactly the same columns in the same order.
CREATE TABLE x_djmxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    spzjh TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dj REAL NOT NULL DEFAULT 0,
    sl REAL NOT NULL DEFAULT 0,
    je REAL NOT NULL DEFAULT 0,
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    zl TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    djlx TEXT NOT NULL DEFAULT '',
    jhdj REAL NOT NULL DEFAULT 0,
    scrq TEXT NOT NULL DEFAULT '',
    sgdh TEXT NOT NULL DEFAULT '',
    zdjh TEXT NOT NULL DEFAULT ''
);

-- Draft bill lines: the one bill being entered or re-opened.
CREATE TABLE x_djmxlsb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    spzjh TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dj REAL NOT NULL DEFAULT 0,
    sl REAL NOT NULL DEFAULT 0,
    je REAL NOT NULL DEFAULT 0,
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    zl TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    djlx TEXT NOT NULL DEFAULT '',
    jhdj REAL NOT NULL DEFAULT 0,
    scrq TEXT NOT NULL DEFAULT '',
    sgdh TEXT NOT NULL DEFAULT '',
    zdjh TEXT NOT NULL DEFAULT ''
);

-- Bill headers, one per saved bill.
CREATE TABLE x_djhzb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    zsl REAL NOT NULL DEFAULT 0,
    zje REAL NOT NULL DEFAULT 0,
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    djlx TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    yfkje REAL NOT NULL DEFAULT 0,
    wfkje REAL NOT NULL DEFAULT 0,
    sgdh TEXT NOT NULL DEFAULT ''
);

-- Stock, one row per product batch key.
CREATE TABLE x_jxcb (
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    sl REAL NOT NULL DEFAULT 0,
    je REAL NOT NULL DEFAULT 0
);

-- Product catalogue, one row per product batch key.
CREATE TABLE x_spmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    pyzjh TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dj REAL NOT NULL DEFAULT 0,
    jhdj REAL NOT NULL DEFAULT 0,
    jx TEXT NOT NULL DEFAULT ''
);

-- Customers (bz 客户) and suppliers (bz 供应商).
CREATE TABLE x_khmcb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    khmc TEXT NOT NULL DEFAULT '',
    pyzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT ''
);

-- Receipts (bz 应收款) and payments (bz 应付款) booked against bills.
CREATE TABLE x_hkb (
    zddh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    sddh TEXT NOT NULL DEFAULT '',
    qkdh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    zy TEXT NOT NULL DEFAULT '',
    hkje REAL NOT NULL DEFAULT 0,
    djrq TEXT NOT NULL DEFAULT '',
    czy TEXT NOT NULL DEFAULT '',
    lxdh TEXT NOT NULL DEFAULT '',
    khmc TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT ''
);

-- Remembered sale price of a product batch per customer.
CREATE TABLE x_jyb (
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    khmc TEXT NOT NULL DEFAULT '',
    dj REAL NOT NULL DEFAULT 0
);

-- Stocktaking records.
CREATE TABLE x_ckpdb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    kcsl REAL NOT NULL DEFAULT 0,
    pdsl REAL NOT NULL DEFAULT 0,
    yksl REAL NOT NULL DEFAULT 0,
    bz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT ''
);

-- Operators. mm holds a salted PBKDF2 hash of the password, never the password itself.
CREATE TABLE zgxxb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zgxm TEXT NOT NULL DEFAULT '',
    py TEXT NOT NULL DEFAULT '',
    mm TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT ''
);

-- What each operator may do: one row per operator (py) and right (qx), yx "Y"
-- or "N", written when the operator is made. A right without its row is not
-- had; "005" has every right.
CREATE TABLE x_czyqx (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    py TEXT NOT NULL DEFAULT '',
    qx TEXT NOT NULL DEFAULT '',
    yx TEXT NOT NULL DEFAULT 'Y'
);
CREATE UNIQUE INDEX x_czyqx_py_qx ON x_czyqx (py, qx);

-- The log of what was done, append-only: each entry's hash is the SHA-256 of
-- the previous entry's hash and its own content. x_czrzt is its head: the
-- newest entry's number and hash.
CREATE TABLE x_czrz (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    xh INTEGER NOT NULL,
    sj TEXT NOT NULL DEFAULT '',
    czy TEXT NOT NULL DEFAULT '',
    czyxm TEXT NOT NULL DEFAULT '',
    gzz TEXT NOT NULL DEFAULT '',
    dz TEXT NOT NULL DEFAULT '',
    djh TEXT NOT NULL DEFAULT '',
    nr TEXT NOT NULL DEFAULT '',
    hash TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX x_czrz_xh ON x_czrz (xh);
CREATE INDEX x_czrz_sj ON x_czrz (sj);
CREATE INDEX x_czrz_djh ON x_czrz (djh);
CREATE TABLE x_czrzt (
    id INTEGER PRIMARY KEY,
    xh INTEGER NOT NULL,
    hash TEXT NOT NULL DEFAULT ''
);
INSERT INTO x_czrzt (id, xh, hash) VALUES (1, 0, '');

-- Manufacturers.
CREATE TABLE x_sccjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    sccj TEXT NOT NULL DEFAULT '',
    pyzjh TEXT NOT NULL DEFAULT ''
);

-- Approval numbers offered on the bill entry page.
CREATE TABLE x_pzwjb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    pzwj TEXT NOT NULL DEFAULT ''
);

-- Summary texts offered when booking receipts and payments.
CREATE TABLE x_zyb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zymc TEXT NOT NULL DEFAULT ''
);

-- Print table: one row per printed sheet.
CREATE TABLE tb_khb (
    khmc TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    gsmc TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    djh TEXT NOT NULL DEFAULT '',
    gsdh TEXT NOT NULL DEFAULT '',
    gsdz TEXT NOT NULL DEFAULT '',
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    jedx TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    zdjh TEXT NOT NULL DEFAULT '',
    zje TEXT NOT NULL DEFAULT '',
    zsl TEXT NOT NULL DEFAULT '',
    sgdh TEXT NOT NULL DEFAULT ''
);

-- Print table: one row per printed line.
CREATE TABLE tb_mxb (
    djh TEXT NOT NULL DEFAULT '',
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    spzjh TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dj TEXT NOT NULL DEFAULT '',
    sl TEXT NOT NULL DEFAULT '',
    je TEXT NOT NULL DEFAULT '',
    jedx TEXT NOT NULL DEFAULT '',
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    zl TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    zdjh TEXT NOT NULL DEFAULT '',
    ixh INTEGER NOT NULL DEFAULT 0,
    scrq TEXT NOT NULL DEFAULT ''
);

-- Names read with the other readings of their polyphonic characters: the
-- initials each other reading gives (重庆医药: cqyy beside the stored zqyy).
CREATE TABLE x_dyzjb (
  mc TEXT NOT NULL DEFAULT '',
  zjh TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (mc, zjh)
);

-- Indexes on what the statements search.
CREATE INDEX x_djmxb_djh ON x_djmxb (djh);
CREATE INDEX x_djmxb_drq ON x_djmxb (drq);
CREATE INDEX x_djmxb_batch ON x_djmxb (spmc, xhgg, ph, yxrq, zl, sccj, scrq);
CREATE INDEX x_djhzb_djh ON x_djhzb (djh);
CREATE INDEX x_djhzb_drq ON x_djhzb (drq);
CREATE INDEX x_hkb_qkdh ON x_hkb (qkdh);
CREATE INDEX x_hkb_zddh ON x_hkb (zddh);
CREATE INDEX x_hkb_djrq ON x_hkb (djrq);
CREATE UNIQUE INDEX x_jxcb_batch ON x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq);
CREATE UNIQUE INDEX x_spmcb_batch ON x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq);
CREATE INDEX x_spmcb_pyzjh ON x_spmcb (pyzjh);
CREATE UNIQUE INDEX x_jyb_batch ON x_jyb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, khmc);
CREATE INDEX x_khmcb_name ON x_khmcb (khmc, bz);
CREATE INDEX x_ckpdb_drq ON x_ckpdb (drq);
CREATE UNIQUE INDEX zgxxb_py ON zgxxb (py);
CREATE INDEX tb_mxb_zdjh ON tb_mxb (zdjh);
-- Start-of-text searches ("like 'x%'") on the party and product of saved lines.
-- The data module creates these on older files when it opens them.
CREATE INDEX IF NOT EXISTS x_djmxb_khmc_nocase ON x_djmxb (khmc COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS x_djmxb_khzjh_nocase ON x_djmxb (khzjh COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS x_djmxb_spmc_nocase ON x_djmxb (spmc COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS x_djmxb_spzjh_nocase ON x_djmxb (spzjh COLLATE NOCASE);
-- The profit query's exact customer.
CREATE INDEX IF NOT EXISTS x_djmxb_khmc ON x_djmxb (khmc);
-- The batch trace of a recall, by the batch number.
CREATE INDEX IF NOT EXISTS x_djmxb_ph ON x_djmxb (ph);
-- The same on bill headers and bookings; the debts per party and the statement
-- of account read the headers of one party and type through x_djhzb_party.
CREATE INDEX IF NOT EXISTS x_djhzb_khmc_nocase ON x_djhzb (khmc COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS x_djhzb_khzjh_nocase ON x_djhzb (khzjh COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS x_djhzb_party ON x_djhzb (khmc, djlx, khzjh, wfkje, zje, drq, djh);
CREATE INDEX IF NOT EXISTS x_hkb_khmc_nocase ON x_hkb (khmc COLLATE NOCASE);
-- The stock report joins stock and catalogue on the batch key: both sides covered.
CREATE INDEX IF NOT EXISTS x_spmcb_cost ON x_spmcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, jhdj);
CREATE INDEX IF NOT EXISTS x_jxcb_stock ON x_jxcb (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq, sl, dw, jx);
-- The device identifier (UDI-DI, a GTIN-14) of a product of the catalogue: one
-- identifier names one product, that is its name, specification, approval
-- number and maker, whatever the batch; a scan brings the batch and its dates.
CREATE TABLE IF NOT EXISTS x_cpbsb (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    cpbs TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_cpbsb_cpbs ON x_cpbsb (cpbs);
CREATE UNIQUE INDEX IF NOT EXISTS x_cpbsb_product ON x_cpbsb (spmc, xhgg, pzwj, sccj);
-- Start-of-text searches of the other initials.
CREATE INDEX IF NOT EXISTS x_dyzjb_zjh_nocase ON x_dyzjb (zjh COLLATE NOCASE);
-- The log read by operator: the failed logins in a row of one number.
CREATE INDEX IF NOT EXISTS x_czrz_czy ON x_czrz (czy, xh);
-- Each manufacturer, approval number and summary text once.
CREATE UNIQUE INDEX IF NOT EXISTS x_sccjb_sccj ON x_sccjb (sccj);
CREATE UNIQUE INDEX IF NOT EXISTS x_pzwjb_pzwj ON x_pzwjb (pzwj);
CREATE UNIQUE INDEX IF NOT EXISTS x_zyb_zymc ON x_zyb (zymc);

-- The draft kept at closing: what the entry page holds beside the draft's lines
-- (the paid amount and the note as typed), and the saved bill the draft was
-- copied from with its version then (ydjh, ybb; empty for a new bill). One row,
-- a workstation's own on a server.
CREATE TABLE IF NOT EXISTS x_djblb (
    id INTEGER PRIMARY KEY,
    djh TEXT NOT NULL DEFAULT '',
    yfkje TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    ydjh TEXT NOT NULL DEFAULT '',
    ybb TEXT NOT NULL DEFAULT ''
);
-- The quality base data (首营资料) of a party, a supplier or a customer: its
-- licences with their last valid day ("yyyy-MM-dd", or "长期"), its business
-- scope with the device classes it covers (jylb: any of "I", "II", "III"
-- joined by ","), its contact for quality matters and the state of its
-- first-time approval (shzt "待审核", "已审核" or "停用"; who, when, the note).
-- One row per party name and kind, made when it is first saved.
CREATE TABLE IF NOT EXISTS x_dwzz (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    khmc TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    xydm TEXT NOT NULL DEFAULT '',
    yyzzyxq TEXT NOT NULL DEFAULT '',
    jyxkz TEXT NOT NULL DEFAULT '',
    jyxkzyxq TEXT NOT NULL DEFAULT '',
    bapz TEXT NOT NULL DEFAULT '',
    yljgxkz TEXT NOT NULL DEFAULT '',
    yljgyxq TEXT NOT NULL DEFAULT '',
    jyfw TEXT NOT NULL DEFAULT '',
    jylb TEXT NOT NULL DEFAULT '',
    zllxr TEXT NOT NULL DEFAULT '',
    zldh TEXT NOT NULL DEFAULT '',
    shzt TEXT NOT NULL DEFAULT '待审核',
    shr TEXT NOT NULL DEFAULT '',
    shrq TEXT NOT NULL DEFAULT '',
    shyj TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_dwzz_party ON x_dwzz (khmc, bz);
-- A manufacturer's production licence or filing number and its last valid day.
CREATE TABLE IF NOT EXISTS x_cjzz (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    sccj TEXT NOT NULL DEFAULT '',
    scxkz TEXT NOT NULL DEFAULT '',
    scxkzyxq TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_cjzz_sccj ON x_cjzz (sccj);
-- A product's (name and specification, whatever the batch) registration
-- certificate or filing number with its last valid day, its class (gllb "I",
-- "II" or "III"), its storage condition (ccyq) and its first-time approval.
CREATE TABLE IF NOT EXISTS x_cpzz (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    zczh TEXT NOT NULL DEFAULT '',
    zczyxq TEXT NOT NULL DEFAULT '',
    gllb TEXT NOT NULL DEFAULT '',
    ccyq TEXT NOT NULL DEFAULT '',
    shzt TEXT NOT NULL DEFAULT '待审核',
    shr TEXT NOT NULL DEFAULT '',
    shrq TEXT NOT NULL DEFAULT '',
    shyj TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_cpzz_product ON x_cpzz (spmc, xhgg);
-- Scanned licence pictures (PNG, JPG, PDF) of a qualification row: lx says
-- whose ("单位" x_dwzz, "厂家" x_cjzz, "商品" x_cpzz), zzid its iid; the
-- file's bytes are kept as base64 text (nr), so that they reach every
-- workstation of a server and move with the data like any other text.
CREATE TABLE IF NOT EXISTS x_zztp (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    lx TEXT NOT NULL DEFAULT '',
    zzid INTEGER NOT NULL DEFAULT 0,
    wjm TEXT NOT NULL DEFAULT '',
    nr TEXT NOT NULL DEFAULT '',
    rq TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_zztp_owner ON x_zztp (lx, zzid);
-- The inspection on arrival of each inbound bill line (mxid: the line's iid in
-- x_djmxb, djh its bill): the batch and the supplier as the bill had them,
-- the quantity arrived (dhsl) and accepted (hgsl), the conclusion (jl: empty
-- while not yet inspected, "合格", "不合格" or "待处理"), the inspector (ysr
-- the name, ysrbh the operator number) and the day (ysrq); for cold-chain
-- goods the transport (ysfs), the temperatures at dispatch (qywd) and on
-- arrival (dhwd) and the transport record (ysjlnr); lrrbh the operator who
-- entered it (another inspector signs with their own password). zt is empty while the
-- record stands for its line, and says why it no longer does (the bill was
-- changed or deleted after it): such records are kept, never removed.
CREATE TABLE IF NOT EXISTS x_ysjl (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '',
    mxid INTEGER NOT NULL DEFAULT 0,
    khmc TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dhsl REAL NOT NULL DEFAULT 0,
    hgsl REAL NOT NULL DEFAULT 0,
    jl TEXT NOT NULL DEFAULT '',
    ysr TEXT NOT NULL DEFAULT '',
    ysrbh TEXT NOT NULL DEFAULT '',
    ysrq TEXT NOT NULL DEFAULT '',
    ysfs TEXT NOT NULL DEFAULT '',
    qywd TEXT NOT NULL DEFAULT '',
    dhwd TEXT NOT NULL DEFAULT '',
    ysjlnr TEXT NOT NULL DEFAULT '',
    zt TEXT NOT NULL DEFAULT '',
    lrrbh TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_ysjl_djh ON x_ysjl (djh, mxid);
CREATE INDEX IF NOT EXISTS x_ysjl_ysrq ON x_ysjl (ysrq);
-- What of a batch's stock may not be sold: the quantity of an inbound line
-- not yet accepted (lb "待验收") or rejected on inspection (lb "不合格"). The
-- stock itself (x_jxcb) moves with the bills as always; a sale may take the
-- stock less these quantities.
CREATE TABLE IF NOT EXISTS x_bksl (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '',
    mxid INTEGER NOT NULL DEFAULT 0,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    pzwj TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    scrq TEXT NOT NULL DEFAULT '',
    lb TEXT NOT NULL DEFAULT '',
    sl REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS x_bksl_batch ON x_bksl (spmc, xhgg, ph, yxrq, pzwj, sccj, scrq);
CREATE INDEX IF NOT EXISTS x_bksl_djh ON x_bksl (djh, mxid);
-- The review of an outbound bill at dispatch (出库复核): one row per line of
-- the bill as it stood when reviewed (date, customer, product, registration
-- number, maker, batch, expiry, quantity), who reviewed it (fhr, operator
-- number fhrbh), when, the conclusion (jl "合格" or "不合格") and the note.
-- zt: "有效"; "已作废" once the bill is saved again (it waits for a new
-- review); "单据已删除" once the bill is deleted, "单据已作废" once it is
-- voided (the record stays). hzid: the iid of the bill's header row
-- (x_djhzb) reviewed; a re-save makes a new header row, and a bill saved
-- later under the same number is another bill: a review counts for the
-- header it names, never for its number alone.
CREATE TABLE IF NOT EXISTS x_ckfh (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    djh TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    khmc TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    zczh TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    sl REAL NOT NULL DEFAULT 0,
    fhr TEXT NOT NULL DEFAULT '',
    fhrbh TEXT NOT NULL DEFAULT '',
    fhrq TEXT NOT NULL DEFAULT '',
    jl TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    zt TEXT NOT NULL DEFAULT '有效',
    hzid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS x_ckfh_djh ON x_ckfh (djh, zt);
CREATE INDEX IF NOT EXISTS x_ckfh_hzid ON x_ckfh (hzid, zt);
CREATE INDEX IF NOT EXISTS x_ckfh_fhrq ON x_ckfh (fhrq);
-- A batch (product name, specification and batch number) locked on a quality
-- problem: the reason (yy "质量问题", "召回" or "待检"), the note, who locked
-- it and when; zt "锁定" until it is unlocked ("已解锁", who, when, why).
-- A locked batch goes out on no outbound bill. One lock at a time per batch.
CREATE TABLE IF NOT EXISTS x_zlsd (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    yy TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    sdr TEXT NOT NULL DEFAULT '',
    sdrq TEXT NOT NULL DEFAULT '',
    zt TEXT NOT NULL DEFAULT '锁定',
    jsr TEXT NOT NULL DEFAULT '',
    jsrq TEXT NOT NULL DEFAULT '',
    jsbz TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_zlsd_locked ON x_zlsd (spmc, xhgg, ph) WHERE zt = '锁定';
-- The recall of a batch (召回): opened by whom and when, zt "进行中" until
-- it is closed (by whom, when, the closing note). One open recall per batch.
CREATE TABLE IF NOT EXISTS x_zh (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    spmc TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    fqr TEXT NOT NULL DEFAULT '',
    fqrq TEXT NOT NULL DEFAULT '',
    zt TEXT NOT NULL DEFAULT '进行中',
    gbr TEXT NOT NULL DEFAULT '',
    gbrq TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS x_zh_open ON x_zh (spmc, xhgg, ph) WHERE zt = '进行中';
-- Each contact made with a customer about a recall (zhid): the day, the way
-- (电话, 短信, 上门, 函件, 其他), the result and the operator.
CREATE TABLE IF NOT EXISTS x_zhlx (
    iid INTEGER PRIMARY KEY AUTOINCREMENT,
    zhid INTEGER NOT NULL DEFAULT 0,
    khmc TEXT NOT NULL DEFAULT '',
    lxrq TEXT NOT NULL DEFAULT '',
    fs TEXT NOT NULL DEFAULT '',
    jg TEXT NOT NULL DEFAULT '',
    czy TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_zhlx_zhid ON x_zhlx (zhid, khmc);
-- The settings that govern the books for every workstation (the GSP controls
-- and their days): mc the setting's name as the settings file names it
-- (strgspkz, strgspjl, strphbt, strjxqxc, strzzyjts, strjxqts, strgspnx), z its value.
-- Changed only by "质量管理", each change logged with its reason.
CREATE TABLE IF NOT EXISTS x_ztsz (
    mc TEXT NOT NULL PRIMARY KEY,
    z TEXT NOT NULL DEFAULT ''
);
-- Voided bills (作废, "GSP记录" on): a saved bill "删除整张单据" takes out
-- of the live tables is kept here whole, its header (x_zfdjhzb), lines
-- (x_zfdjmxb) and receipts or payments (x_zfhkb), each row as it stood,
-- behind who voided it (zfr the name, zfrbh the operator number), when (zfsj
-- "yyyy-MM-dd HH:mm:ss") and why (zfyy). The live tables keep only bills in
-- force, so stock, money and every report read them as before; the record
-- views union these in marked "作废". After the four columns each table has
-- its live table's columns in the same order (rows are copied with select *),
-- iid the live row's id.
CREATE TABLE IF NOT EXISTS x_zfdjhzb (
    zfr TEXT NOT NULL DEFAULT '',
    zfrbh TEXT NOT NULL DEFAULT '',
    zfsj TEXT NOT NULL DEFAULT '',
    zfyy TEXT NOT NULL DEFAULT '',
    iid INTEGER NOT NULL DEFAULT 0,
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    zsl REAL NOT NULL DEFAULT 0,
    zje REAL NOT NULL DEFAULT 0,
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    djlx TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT '',
    yfkje REAL NOT NULL DEFAULT 0,
    wfkje REAL NOT NULL DEFAULT 0,
    sgdh TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_zfdjhzb_djh ON x_zfdjhzb (djh);
CREATE INDEX IF NOT EXISTS x_zfdjhzb_drq ON x_zfdjhzb (drq);
CREATE TABLE IF NOT EXISTS x_zfdjmxb (
    zfr TEXT NOT NULL DEFAULT '',
    zfrbh TEXT NOT NULL DEFAULT '',
    zfsj TEXT NOT NULL DEFAULT '',
    zfyy TEXT NOT NULL DEFAULT '',
    iid INTEGER NOT NULL DEFAULT 0,
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    khmc TEXT NOT NULL DEFAULT '',
    khzjh TEXT NOT NULL DEFAULT '',
    khdh TEXT NOT NULL DEFAULT '',
    khdz TEXT NOT NULL DEFAULT '',
    drq TEXT NOT NULL DEFAULT '',
    jsr TEXT NOT NULL DEFAULT '',
    spmc TEXT NOT NULL DEFAULT '',
    spzjh TEXT NOT NULL DEFAULT '',
    xhgg TEXT NOT NULL DEFAULT '',
    dw TEXT NOT NULL DEFAULT '',
    dj REAL NOT NULL DEFAULT 0,
    sl REAL NOT NULL DEFAULT 0,
    je REAL NOT NULL DEFAULT 0,
    ylk TEXT NOT NULL DEFAULT '',
    ywy TEXT NOT NULL DEFAULT '',
    sccj TEXT NOT NULL DEFAULT '',
    jx TEXT NOT NULL DEFAULT '',
    ph TEXT NOT NULL DEFAULT '',
    zl TEXT NOT NULL DEFAULT '',
    yxrq TEXT NOT NULL DEFAULT '',
    djlx TEXT NOT NULL DEFAULT '',
    jhdj REAL NOT NULL DEFAULT 0,
    scrq TEXT NOT NULL DEFAULT '',
    sgdh TEXT NOT NULL DEFAULT '',
    zdjh TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_zfdjmxb_djh ON x_zfdjmxb (djh);
CREATE INDEX IF NOT EXISTS x_zfdjmxb_drq ON x_zfdjmxb (drq);
CREATE INDEX IF NOT EXISTS x_zfdjmxb_ph ON x_zfdjmxb (ph);
CREATE TABLE IF NOT EXISTS x_zfhkb (
    zfr TEXT NOT NULL DEFAULT '',
    zfrbh TEXT NOT NULL DEFAULT '',
    zfsj TEXT NOT NULL DEFAULT '',
    zfyy TEXT NOT NULL DEFAULT '',
    zddh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    sddh TEXT NOT NULL DEFAULT '',
    qkdh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    zy TEXT NOT NULL DEFAULT '',
    hkje REAL NOT NULL DEFAULT 0,
    djrq TEXT NOT NULL DEFAULT '',
    czy TEXT NOT NULL DEFAULT '',
    lxdh TEXT NOT NULL DEFAULT '',
    khmc TEXT NOT NULL DEFAULT '',
    bz TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_zfhkb_qkdh ON x_zfhkb (qkdh);
CREATE INDEX IF NOT EXISTS x_zfhkb_zddh ON x_zfhkb (zddh);
-- Bill numbers cleared ("清除单据数据") with "GSP记录" on: the number (djh),
-- the bill's date (drq) and the day it was cleared (qcrq). A number used once
-- is never given to another bill.
CREATE TABLE IF NOT EXISTS x_qcdjh (
    djh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    drq TEXT NOT NULL DEFAULT '',
    qcrq TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS x_qcdjh_djh ON x_qcdjh (djh);
CREATE INDEX IF NOT EXISTS x_qcdjh_drq ON x_qcdjh (drq);
-- Staff numbers no longer in use: the number (py) of a deleted operator, its
-- name (zgxm) and when it was deleted (sj "yyyy-MM-dd hh:mm:ss"). The log names
-- operators by number, so a number once used is never given to anyone else.
CREATE TABLE IF NOT EXISTS x_tyzgbh (
    py TEXT NOT NULL PRIMARY KEY,
    zgxm TEXT NOT NULL DEFAULT '',
    sj TEXT NOT NULL DEFAULT ''
);
