#pragma once
// Result texts of a row that the window reads back: which rows a later run may take again, and
// which it must not take without the technician looking at the portal first.

namespace tavno {

// The portal answered the completion, yet the call still shows on the list after the run.
inline constexpr const char* kStillListedResult = "확인 필요: 완료 후에도 목록에 남아 있음";
// The run was cut (or lost its browser) after the completion button was pressed: the call may
// have been completed.
inline constexpr const char* kCompletionPressedResult = "확인 필요: 완료 버튼을 누른 뒤 중단됨";

}  // namespace tavno
