// How an imaging dialog goes on after its "O&k" steps.
#pragma once

namespace ops {

enum class AcceptResult {
  kClose,             // the steps ended: the dialog closes
  kStayOnFirstField,  // the dialog stays open, redrawn, with the cursor on its first field
  kStayOnFileName,    // the dialog stays open with the cursor on the file name field
  kStayOnLabel,       // the dialog stays open with the cursor on the volume label field
};

}  // namespace ops
