#!/bin/sh
# Text files as other programs write them: UTF-8 by printf, UTF-16 by iconv; LF and CR LF line
# ends, a four-byte character, with and without a byte-order mark. Argument: the directory.
set -e
dir=$1
mkdir -p "$dir"
# A, U+0105, U+20AC, U+1F600, a line end, z, a line end.
printf 'A\304\205\342\202\254\360\237\230\200\nz\n' >"$dir/utf8_lf.txt"
printf '\357\273\277A\304\205\342\202\254\360\237\230\200\r\nz\r\n' >"$dir/utf8_crlf_bom.txt"
iconv -f UTF-8 -t UTF-16LE "$dir/utf8_lf.txt" >"$dir/utf16_lf.txt"
iconv -f UTF-8 -t UTF-16LE "$dir/utf8_crlf_bom.txt" >"$dir/utf16_crlf_bom.txt"
