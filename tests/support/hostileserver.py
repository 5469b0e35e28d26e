#!/usr/bin/env python3
"""Servers that a network port meets in the wild, on 127.0.0.1, for the tests.

hostileserver.py MODE [TARGET_PORT [DELAY_MS [LISTEN_PORT]]]

Listens on LISTEN_PORT, or on a port the system picks, prints it on the first line of
stdout, and serves one
connection after another as MODE says:

  silent        takes the connection and says nothing
  close         closes the connection at once
  in-use        greets as ser2net does, says "Port already in use" and closes
  tls-alert     reads the client's first bytes and answers with a TLS alert, as a TLS
                server does to a client that does not speak TLS
  flood         asks for telnet options without end and reads nothing
  endless-sub   opens a telnet subnegotiation and never closes it
  late-flood    negotiates RFC 2217 as a server does, then after 2 s sends an endless
                subnegotiation
  late-asking   negotiates RFC 2217 as a server does, then after 2 s asks for telnet
                options without end and reads nothing
  proxy         passes bytes both ways to 127.0.0.1:TARGET_PORT, each direction held
                DELAY_MS (0 when not given)
"""

import queue
import socket
import sys
import threading
import time

IAC, SB, SE, WILL, DO = 255, 250, 240, 251, 253
COM_PORT = 44
GREETING = bytes([IAC, WILL, 3, IAC, DO, 3, IAC, DO, 0, IAC, WILL, 0, IAC, DO, COM_PORT])


def answer_settings(conn):
    """Answers every RFC 2217 setting the client sends with the value asked: the first
    negotiation of a well-behaved server."""
    buffer = b""
    deadline = time.monotonic() + 3
    answered = 0
    conn.settimeout(0.2)
    while answered < 5 and time.monotonic() < deadline:
        try:
            chunk = conn.recv(4096)
        except socket.timeout:
            continue
        if not chunk:
            return False
        buffer += chunk
        while True:
            start = buffer.find(bytes([IAC, SB, COM_PORT]))
            end = buffer.find(bytes([IAC, SE]), start + 3)
            if start < 0 or end < 0:
                break
            body = buffer[start + 3:end]
            buffer = buffer[end + 2:]
            conn.sendall(bytes([IAC, SB, COM_PORT, body[0] + 100]) + body[1:] + bytes([IAC, SE]))
            answered += 1
    conn.settimeout(None)
    return True


def negotiate_and_wait(conn):
    """Greets and negotiates RFC 2217 as a server does, then waits 2 s; False when the client
    left during the negotiation."""
    conn.sendall(GREETING)
    if not answer_settings(conn):
        return False
    time.sleep(2)
    return True


def ask_without_end(conn):
    """Asks for telnet options without end and reads nothing."""
    ask = bytes([IAC, DO, 99]) * 4096
    while True:
        conn.sendall(ask)


def endless_subnegotiation(conn, before=b""):
    """Sends before, then opens a telnet subnegotiation and never closes it."""
    conn.sendall(before + bytes([IAC, SB, COM_PORT]))
    filler = b"x" * 65536
    while True:
        conn.sendall(filler)


def serve(mode, conn, argv):
    if mode == "silent":
        time.sleep(60)
    elif mode == "close":
        pass
    elif mode == "in-use":
        conn.sendall(GREETING + b"Port already in use\r\n")
        time.sleep(0.1)
    elif mode == "tls-alert":
        conn.recv(4096)
        conn.sendall(bytes([0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x32]))
        time.sleep(0.1)
    elif mode == "flood":
        ask_without_end(conn)
    elif mode == "endless-sub":
        endless_subnegotiation(conn, GREETING)
    elif mode == "late-flood":
        if negotiate_and_wait(conn):
            endless_subnegotiation(conn)
    elif mode == "late-asking":
        if negotiate_and_wait(conn):
            ask_without_end(conn)
    elif mode == "proxy":
        proxy(conn, int(argv[2]), int(argv[3]) if len(argv) > 3 else 0)


def pump(source, sink, delay_s):
    """Passes what source sends on to sink, each chunk delay_s after it came: a path with
    that much delay one way, not a slow one."""
    held = queue.Queue()

    def send_when_due():
        while True:
            due, chunk = held.get()
            if chunk is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            try:
                sink.sendall(chunk)
            except OSError:
                break

    sender = threading.Thread(target=send_when_due, daemon=True)
    sender.start()
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            held.put((time.monotonic() + delay_s, chunk))
    except OSError:
        pass
    held.put((0, None))
    sender.join()
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def proxy(conn, target_port, delay_ms):
    upstream = socket.create_connection(("127.0.0.1", target_port))
    upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    back = threading.Thread(target=pump, args=(upstream, conn, delay_ms / 1000), daemon=True)
    back.start()
    pump(conn, upstream, delay_ms / 1000)
    back.join()


def main():
    mode = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[4]) if len(sys.argv) > 4 else 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()

        def run(conn=conn):
            try:
                serve(mode, conn, sys.argv)
            except OSError:
                pass
            finally:
                conn.close()

        threading.Thread(target=run, daemon=True).start()


if __name__ == "__main__":
    main()
