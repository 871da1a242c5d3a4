// Compiled, not run: each case but 0 must stop the build. A text of ours is a type of
// its own, so the user's bytes cannot become a format, a usage text or a label, and a
// Russian literal without its suffix is refused. Case 0 must compile, so that the
// failures of the others show the type check and not a broken command line.
#include "console/console.h"
#include "console/frame.h"
#include "progress/bar.h"

void misuse(const Args& args)
{
#if MISUSE == 0
    msg_out("%s: %s\n", "Имя"_cp866, args.text[0]);
    frame_need(args, 1, "Параметры: вхф выхф \n"_cp866);
    progress_label("Timer", 13);
#elif MISUSE == 1
    msg_out(args.text[0]);  // the user's bytes as a format
#elif MISUSE == 2
    frame_need(args, 1, args.text[0]);  // as a usage text
#elif MISUSE == 3
    progress_label(args.text[0], 13);  // as a label
#elif MISUSE == 4
    OwnText text = args.text[0];  // made an own text by hand
    msg_out(text);
#elif MISUSE == 5
    msg_out("Имя: ");  // Russian without the suffix
#endif
}
