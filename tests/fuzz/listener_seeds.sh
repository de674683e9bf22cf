#!/bin/sh
# Records real hand-offs as seeds of fuzz_listener: stepwise (Enter) and larger (abc, its report)
# end on a pseudo-terminal, and a listener written here takes their consoles, at the first query
# and at the second, keeping every request and the memory each one pointed at. Run from tests/fuzz/
# with the built programs' directory: ./listener_seeds.sh ../../build/bin
set -eu
bin=$(cd "$1" && pwd)
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
python3 - "$bin" "$runtime" corpus/fuzz_listener <<'PY'
import os, pty, socket, struct, sys, time, select

bin_dir, runtime, out = sys.argv[1:4]
windows = os.path.join(runtime, "paramlab", "windows")
os.makedirs(windows, mode=0o700)
os.chmod(os.path.join(runtime, "paramlab"), 0o700)
TAKES = {"first": 0, "second": 1}
DENY = 0x424D5144
HANDLE = 1

def memory(pid, address, size, data=None):
    with open(f"/proc/{pid}/mem", "r+b", buffering=0) as mem:
        mem.seek(address)
        return mem.write(data) if data is not None else mem.read(size)

def record(program, typed, take):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    path = os.path.join(windows, str(HANDLE))
    server.bind(path)
    server.listen(8)
    pid, master = pty.fork()
    if pid == 0:
        os.environ["XDG_RUNTIME_DIR"] = runtime
        os.execv(os.path.join(bin_dir, program), [program])
    time.sleep(0.3)
    os.write(master, typed)
    requests, regions, second = [], [], False
    while True:
        ready, _, _ = select.select([server, master], [], [], 5)
        if not ready:
            break
        if master in ready:
            try:
                if not os.read(master, 4096):
                    break
            except OSError:
                break
            continue
        peer, _ = server.accept()
        request = peer.recv(64)
        message, wparam, lparam, sender = struct.unpack("<6I", request)[:4]
        requests.append(request)
        answer = 0
        if message == 0xC336 and take == "second":
            answer, second = DENY, True
        elif message == 0xC333 and (take == "first" or second):
            regions.append((lparam, memory(sender, lparam, 8)))
            memory(sender, lparam + 4, 4, struct.pack("<I", HANDLE))
            answer = DENY
        elif message == 0xC334:
            info = memory(sender, lparam, 28)
            regions.append((lparam, info))
            length, cells = struct.unpack("<iI", info[20:28])
            regions.append((cells, memory(sender, cells, 2 * length)))
        peer.send(struct.pack("<i", answer))
        peer.close()
    os.waitpid(pid, 0)
    server.close()
    os.unlink(path)
    seed = bytes([TAKES[take], len(requests) - 1]) + b"".join(requests)
    for address, data in regions:
        seed += struct.pack("<II", address, len(data)) + data
    name = f"{program}-{take}"
    with open(os.path.join(out, name), "wb") as f:
        f.write(seed)
    print(name, len(requests), "requests,", len(regions), "regions,", len(seed), "bytes")

for take in ("first", "second"):
    record("stepwise", b"\r", take)
    record("larger", b"abc\r", take)
PY
