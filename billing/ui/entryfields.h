#pragma once

// Object names of the bill entry page's and the correction dialog's fields, as
// the page builds them and the tests find them. The names are the controls' names
// of old; the constants say which field each is.
namespace EntryFields {
// Header group.
inline constexpr char billDate[] = "Edit1";     // 填单日期
inline constexpr char billNumber[] = "Edit2";   // 单据号 (read-only)
inline constexpr char party[] = "Edit3";        // 购货单位 / 供应商
inline constexpr char phone[] = "Edit4";        // 电话
inline constexpr char address[] = "Edit5";      // 地址
inline constexpr char note[] = "Edit51";        // 备注
inline constexpr char paid[] = "Edit57";        // 已付款金额
inline constexpr char manualNumber[] = "Edit74"; // 手工单号
inline constexpr char handler[] = "ComboBox2";  // 经手人
inline constexpr char salesman[] = "ComboBox4"; // 业务员
inline constexpr char storage[] = "ComboBox5";  // 存储方式
inline constexpr char outbound[] = "rrb7";      // 出库单(销售单)
inline constexpr char inbound[] = "rrb8";       // 入库单
// Line group.
inline constexpr char spec[] = "Edit6";         // 商品规格
inline constexpr char name[] = "Edit7";         // 商品名称
inline constexpr char unit[] = "ComboBox1";     // 单位
inline constexpr char price[] = "Edit8";        // 单价
inline constexpr char quantity[] = "Edit9";     // 数量
inline constexpr char amount[] = "Edit10";      // 金额
inline constexpr char maker[] = "Edit32";       // 生产厂家
inline constexpr char dosageForm[] = "Edit33";  // 剂型 (hidden)
inline constexpr char batch[] = "Edit36";       // 批号
inline constexpr char expiryDate[] = "Edit37";  // 有效日期
inline constexpr char productionDate[] = "Edit73"; // 生产日期
inline constexpr char approval[] = "ComboBox6"; // 批准文号
// Grid and totals.
inline constexpr char draftGrid[] = "DBGrid1";
inline constexpr char totals[] = "StatusBar1";
} // namespace EntryFields

// The correction dialog "修改" has its own numbering of the same fields.
namespace CorrectionFields {
inline constexpr char spec[] = "Edit1";
inline constexpr char name[] = "Edit2";
inline constexpr char unit[] = "Edit3";
inline constexpr char price[] = "Edit4";
inline constexpr char quantity[] = "Edit5";
inline constexpr char amount[] = "Edit6";
inline constexpr char maker[] = "Edit7";
inline constexpr char dosageForm[] = "Edit8";
inline constexpr char batch[] = "Edit9";
inline constexpr char expiryDate[] = "Edit10";
inline constexpr char productionDate[] = "Edit11";
inline constexpr char approval[] = "ComboBox6";
} // namespace CorrectionFields
