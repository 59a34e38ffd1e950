#pragma once

// Object names of the booking dialog's fields ("应收管理" / "应付管理"), as the
// dialog builds them and the tests find them. The names are the controls' names
// of old; the constants say which field each is.
namespace BookingFields {
inline constexpr char dialog[] = "TFormxzhk";
inline constexpr char bill[] = "Edit1";         // 销售单号 / 进货单号 (read-only)
inline constexpr char party[] = "Edit2";        // 客户名称 / 供应商名称 (read-only)
inline constexpr char total[] = "Edit3";        // 本张单销售总额 / 本张单采购总额 (read-only)
inline constexpr char owed[] = "Edit4";         // 本张单据总欠 (read-only)
inline constexpr char paid[] = "Edit5";         // 本张单据已还款 (read-only)
inline constexpr char phone[] = "Edit6";        // 客户联系电话 (read-only)
inline constexpr char autoNumber[] = "Edit7";   // 自动单号 (read-only)
inline constexpr char manualNumber[] = "Edit8"; // 手工单号
inline constexpr char amount[] = "Edit9";       // 还款金额
inline constexpr char summary[] = "Edit10";     // 还款摘要
inline constexpr char date[] = "Edit11";        // 登记日期
inline constexpr char choose[] = "btnChoose";   // 选择 (beside the summary)
inline constexpr char save[] = "btnSave";       // 保存
inline constexpr char back[] = "btnReturn";     // 返回
} // namespace BookingFields
