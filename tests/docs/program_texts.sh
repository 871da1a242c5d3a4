#!/bin/sh
# Makes the programs print their own texts: every usage text, label and message that a
# document may quote, each reached the way a user reaches it. Run in an empty scratch
# folder with the programs first on PATH; FAULTY names the folder of the *_faulty
# copies of the table tools, whose platform fails the call that BATCHKIT_FAULT names:
# faults that a real file or heap do not give at will, that root never sees ("Access
# denied"), or that a lowered limit would give the sanitizers' runtime first ("Too
# many open files"). The output is what the programs print into a pipe: their own
# texts in code page 866. With --timing, timer and stopwatch instead (six seconds).
#   program_texts.sh [--timing]
if [ "$1" = --timing ]; then
  timer &
  stopwatch
  wait
  exit 0
fi

printf 'id,part,qty\r\n1,bolt,40\r\n2,nut,75\r\n' > parts.csv
printf 'a,b\r\nc,d\r\n' > short.csv
printf 'a\r\nb\r\nc\r\n' > narrow.csv
head -c 65517 /dev/zero > huge.csv
awk 'BEGIN { for (i = 0; i < 200; i++) printf "%d,abcdefghij\r\n", i }' > long.csv
mkdir folder

# Usage texts, and the programs that have none.
for program in ZEPT arglist cellpick colcopy colmerge colmerge2 progname argcount; do
  "$program"
done
arglist a b

# An answer that cannot be written, on standard error.
for program in cellpick ZEPT progname argcount arglist; do
  "$program" parts.csv > /dev/full
done

# The table tools' messages, on a real failure where there is one.
cellpick + parts.csv
cellpick short.csv
cellpick narrow.csv
colcopy + parts.csv out.csv
colmerge + parts.csv parts.csv out.csv
colmerge2 + parts.csv parts.csv out.csv
colcopy missing.csv out.csv
cellpick /dev/stdin <&-
colcopy huge.csv out.csv
colcopy folder out.csv
colcopy parts.csv /dev/full
(ulimit -f 1 && colcopy long.csv out.csv)
for fault in 'open 1 13' 'open 1 12' 'open 1 24' 'read 1 5' 'write 1 5' 'heap 1 0' 'heap 2 0'; do
  BATCHKIT_FAULT=$fault "$FAULTY/colcopy_faulty" parts.csv out.csv
done

# ZEPT's results and errors.
ZEPT '1+2*3' 2^15
ZEPT '1+'
ZEPT '1/0'
ZEPT '1.5'
ZEPT "$(printf '%0300d' 1)"
exit 0
