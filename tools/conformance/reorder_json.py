"""Writes a JSON document with every object's keys re-ordered, as plans reach users after a
round trip through a jsonb column (keys by length, then bytes) or a sorting tool such as
jq -S (keys by name). Numbers keep the text they were written with.

    reorder_json.py jsonb|sorted < in.json > out.json
"""

import json
import sys


class Number(str):
    pass


def key_order(mode):
    if mode == "jsonb":
        return lambda k: (len(k.encode("utf-8")), k.encode("utf-8"))
    return lambda k: k.encode("utf-8")


def dump(value, order, out):
    if isinstance(value, Number):
        out.append(str(value))
    elif isinstance(value, dict):
        out.append("{")
        for i, key in enumerate(sorted(value, key=order)):
            if i:
                out.append(", ")
            out.append(json.dumps(key, ensure_ascii=False))
            out.append(": ")
            dump(value[key], order, out)
        out.append("}")
    elif isinstance(value, list):
        out.append("[")
        for i, item in enumerate(value):
            if i:
                out.append(", ")
            dump(item, order, out)
        out.append("]")
    else:
        out.append(json.dumps(value, ensure_ascii=False))


def reorder(text, mode):
    document = json.loads(text, parse_float=Number, parse_int=Number)
    out = []
    dump(document, key_order(mode), out)
    return "".join(out) + "\n"


if __name__ == "__main__":
    sys.stdout.write(reorder(sys.stdin.read(), sys.argv[1]))
