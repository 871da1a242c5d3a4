// progname: prints the program's own path, as it received it, after a label.
#include <cstring>

#include "console/console.h"
#include "console/cp866.h"
#include "console/frame.h"
#include "console/text.h"

static constexpr OwnText label = "Имя программы: "_cp866;
static char line[60];

int main(int argc, char** argv)
{
    msg_answer();
    Args args = frame_args(argc, argv);
    text_copy(line, label.bytes, sizeof line);
    size_t label_length = std::strlen(line);
    text_append(line, args.text[0], sizeof line);
    // The line printed in its two parts: the label as our text, the path as the user's.
    msg_out("%.*s%s\n", static_cast<int>(label_length), label, line + label_length);
    return msg_end(0);
}
