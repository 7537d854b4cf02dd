#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/ from the tests' own fixtures: the JSON records, time
texts, decimal texts and locations the tests use, the live events of the sync table, and the
error envelopes of the Api tests. Run again after the fixtures change; the seeds are kept in
the repository."""
import hashlib, json, os, re, glob

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(root, "fuzz", "corpus")


def cpp_strings(path):
    """The plain "..." literals of a C++ file, unescaped as far as the tests use escapes."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r'R"\((.*?)\)"', "", text, flags=re.S)
    out = []
    for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', text):
        s = m.group(1)
        try:
            s = json.loads('"' + s + '"')
        except ValueError:
            continue
        out.append(s)
    return out


def raw_strings(path):
    text = open(path, encoding="utf-8").read()
    return [m.group(1) for m in re.finditer(r'R"\((.*?)\)"', text, flags=re.S)]


def write(target, items):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    seen = set()
    for data in items:
        if isinstance(data, str):
            data = data.encode("utf-8")
        if data in seen:
            continue
        seen.add(data)
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{target}: {len(seen)} seeds")


def tests(pattern):
    return sorted(glob.glob(os.path.join(root, "tests", pattern)))


# Records: every JSON object or array written out in the record tests.
records = []
for path in tests("api/records/*.cpp"):
    for s in raw_strings(path):
        for candidate in (s, "[" + s + "]"):
            try:
                value = json.loads(candidate)
            except ValueError:
                continue
            records.append(json.dumps(value, separators=(",", ":")))
            records.append(json.dumps({"results": [value] if isinstance(value, dict) else value}))
            break
write("records", records)

# Instants and days.
time_texts = [s for p in tests("api/records/time_test.cpp") for s in cpp_strings(p)]
write("times", [s for s in time_texts if re.search(r"\d", s) or s == ""])

# Decimal texts of the format tests.
decimal_texts = [s for p in tests("core/format/decimals_test.cpp") for s in cpp_strings(p)]
write("decimals", [s for s in decimal_texts if len(s) < 40])

# Locations of the router and route tests.
locations = [s for p in tests("platform/router/*.cpp") + tests("app/routes/*.cpp") for s in cpp_strings(p)]
write("router", [s for s in locations if s.startswith("/") or s.startswith("?")])

# Live frames: the event types of the sync and realtime tests, with the identifiers they carry.
types = set()
for p in tests("core/sync/*.cpp") + tests("core/realtime/*.cpp"):
    types.update(s for s in cpp_strings(p) if re.fullmatch(r"[a-z_]+\.[a-z_.]+", s))
ids = {"task_id": "t1", "project_id": "p1", "purchase_id": "b1", "quotation_id": "q1", "id": "x1"}
frames = [json.dumps({"type": "ready"}), json.dumps({"type": "pong"}), json.dumps({"type": "error", "data": {}})]
for t in sorted(types):
    frames.append(json.dumps({"type": t, "data": ids}))
    frames.append(json.dumps({"type": t}))
frames.append(json.dumps({"type": "membership.changed", "data": {"resubscribe": True}}))
frames.append(json.dumps({"type": "task.changed", "data": {"task_id": 7, "project_id": None}}))
write("live", frames)

# Error envelopes: a status byte (the target's table: 0 no answer, 1 400, 2 401, 6 413, 9 500),
# a type byte (1: JSON), then the body, as the Api tests' server sends them.
def envelope(status, error, json_type=True):
    return bytes([status, 1 if json_type else 0]) + json.dumps({"error": error}).encode()

write("envelope", [
    envelope(1, {"code": "invalid", "message": "Check the form.", "fields": {"email": ["Taken."], "name": "Too long."}}),
    envelope(1, {"code": "invalid", "message": "", "fields": {"a": [], "b": [1], "c": 3}}),
    envelope(2, {"code": "expired", "message": "Expired."}),
    envelope(6, {"message": 413}),
    envelope(9, {"fields": None}),
    envelope(3, {"message": ["not", "a", "text"]}, json_type=False),
    bytes([0, 0]),
    bytes([9, 2]) + b"<html>Bad gateway</html>",
    bytes([1, 1]) + b'{"error": "plain"}',
])
