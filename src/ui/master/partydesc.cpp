/*
 * Holds the per-book settings that let one family of windows serve suppliers, customers and
 * employees. Each descriptor is built once by its make function and kept in a function-local
 * static, so every caller gets the same object. Customers are derived from suppliers by copying
 * and changing only what differs; employees are built on their own. findPartyDesc maps a table
 * word to its descriptor, and PartyDesc::dataset() resolves the dataset name through dm().
 */
#include "ui/master/partydesc.h"
#include "data/dm.h"

namespace {

using C = ColumnSpec;
using F = PartyField;
using Q = PartyQueryField;

// Suppliers and customers share their columns, boxes and query.
QList<ColumnSpec> companyColumns() {
    // Grid column order: fax comes before address here, while the editor list below puts address
    // first.
    return {C::text("mc", "名称", 160),    C::text("lxr", "联系人", 70),   C::text("lxdh", "联系电话", 100),
            C::text("lxcz", "传真号码", 100), C::text("lxdz", "联系地址", 180), C::centred("yb", "邮政编码", 70),
            C::text("yhmc", "开户银行", 120), C::text("yhzh", "银行帐号", 140), C::text("bz", "备注", 160)};
}

// Editor order; only the postcode box has its own kind, and the rest are plain text.
QList<PartyField> companyFields() {
    return {{"mc", "名称"},       {"lxr", "联系人"},   {"lxdh", "联系电话"},
            {"lxdz", "联系地址"},   {"lxcz", "传真号码"}, {"yb", "邮政编码", F::Postcode},
            {"yhmc", "开户银行"},   {"yhzh", "银行帐号"}, {"bz", "备注说明"}};
}

QList<PartyQueryField> companyQuery() {
    return {{"mc", "名称"}, {"lxr", "联系人"}, {"lxdh", "联系电话"}, {"lxdz", "联系地址"}};
}

PartyDesc makeSuppliers() {
    PartyDesc d;
    d.rules = &Parties::suppliers;
    d.table = "ghs";
    d.nameField = "mc";
    d.datasetName = "AQghs1";
    d.listClass = "TFghs1";
    d.editorClass = "TFtjghs1";
    d.queryClass = "TFcxghs1";
    d.listCaption = "厂商资料";
    d.addCaption = "新增厂商资料";
    d.modifyCaption = "修改厂商资料";
    d.noneToModify = "没有厂商可修改！";
    d.noneToDelete = "没有厂商可删除！";
    d.deleteQuestion = "确定要删除此厂商么？";
    d.importCaption = "导入厂商资料";
    d.printLayout = "TFdyghs1";
    d.printVariant = 0;
    d.columns = companyColumns();
    d.fields = companyFields();
    d.query = companyQuery();
    return d;
}

PartyDesc makeCustomers() {
    // Customers copy suppliers, so nameField, queryClass, printLayout, columns, fields and query
    // stay the suppliers' ones; printVariant 1 picks the customer title within the same layout
    // "TFdyghs1".
    PartyDesc d = makeSuppliers();
    d.rules = &Parties::customers;
    d.table = "kh";
    d.datasetName = "AQkh1";
    d.listClass = "TFkh1";
    d.editorClass = "TFtjkh1";
    d.listCaption = "客户资料";
    d.addCaption = "新增客户资料";
    d.modifyCaption = "修改客户资料";
    d.noneToModify = "没有客户可修改！";
    d.noneToDelete = "没有客户可删除！";
    d.deleteQuestion = "确定要删除此客户么？";
    d.importCaption = "导入客户资料";
    d.printVariant = 1;
    return d;
}

PartyDesc makeEmployees() {
    // Employees start from a default PartyDesc; nothing is taken from the suppliers.
    PartyDesc d;
    d.rules = &Parties::employees;
    d.table = "yg";
    d.nameField = "xm";
    d.datasetName = "AQyg1";
    d.listClass = "TFyg1";
    d.editorClass = "TFtjyg1";
    d.queryClass = "TFcxyg1";
    d.listCaption = "员工资料";
    d.addCaption = "新增员工资料";
    d.modifyCaption = "修改员工资料";
    d.noneToModify = "没有员工可修改！";
    d.noneToDelete = "没有员工可删除！";
    d.deleteQuestion = "确定要删除此员工么？";
    d.importCaption = "导入员工资料";
    d.printLayout = "TFdyyg1";
    d.printVariant = 0;
    d.columns = {C::text("xm", "姓名", 80),       C::centred("xb", "性别", 40),  C::text("zw", "职务", 80),
                 C::text("bm", "部门", 80),       C::text("dh", "联系电话", 100), C::text("dz", "住址", 180),
                 C::number("jbgz", "基本工资", 80), C::text("sfz", "身份证编号", 150), C::text("bz", "备注", 160)};
    d.fields = {{"xm", "姓名"},   {"xb", "性别", F::Sex},         {"zw", "职务"},
                {"bm", "部门"},   {"dh", "联系电话"},              {"dz", "联系住址"},
                {"jbgz", "基本工资", F::Salary}, {"sfz", "身份证号", F::IdNumber}, {"bz", "备注说明"}};
    // The sex query is a fixed choice, not a text match.
    d.query = {{"xm", "姓名"}, {"xb", "性别", Q::SexChoice}, {"bm", "部门"}, {"dh", "联系电话"}};
    return d;
}

} // namespace

// Looked up through dm() by name on each call, not cached.
Dataset* PartyDesc::dataset() const { return dm()->dataset(datasetName); }

const PartyDesc& supplierDesc() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const PartyDesc d = makeSuppliers();
    return d;
}

const PartyDesc& customerDesc() {
    static const PartyDesc d = makeCustomers();
    return d;
}

const PartyDesc& employeeDesc() {
    static const PartyDesc d = makeEmployees();
    return d;
}

// Only the three exact table words match; any other string, the empty one included, gives nullptr.
const PartyDesc* findPartyDesc(const QString& table) {
    if (table == QLatin1String("ghs")) return &supplierDesc();
    if (table == QLatin1String("kh")) return &customerDesc();
    if (table == QLatin1String("yg")) return &employeeDesc();
    return nullptr;
}
