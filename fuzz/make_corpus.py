#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a well-formed exchange (or file) that the fuzzer mutates from;
the input layouts are described at the top of each fuzz_*.cpp."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

ACCEPT, REFUSE, NOT_READY, BUSY, LEAD_IN = 0xD1, 0xE1, 0x10, 0xF0, 0x01
DONE, ABANDONED, PACKET_OK, RESEND = 0x00, 0xE2, 0xD2, 0xE3
REPLY = b"JT605FW-REDY"

OPS = ["send_command", "await_reply", "await_completion", "receive_data", "send_data_packet",
       "control_byte", "command_with_data", "query_status", "handshake", "change_speed",
       "recovering_query", "connect", "begin_download", "firmware_block", "checksum_and_end",
       "disconnect", "download"]


def chunk(data=b"", delay_steps=0, chained=False):
    data = bytes(data)
    out = b""
    while len(data) > 255:  # longer answers go as chained chunks
        out += bytes([255, 0x40 | delay_steps]) + data[:255]
        data = data[255:]
        delay_steps = 0
    return out + bytes([len(data), (0x40 if chained else 0) | delay_steps]) + data


def header(op, a=0, b=0, c=0):
    return bytes([OPS.index(op), a]) + struct.pack(">HH", b, c)


def status_block(state=3, version=(0x01, 0x05), link_flag=0):
    block = bytearray(256)
    block[1] = state
    block[2], block[3] = version
    block[12:16] = struct.pack(">I", 0x1234567)
    block[19] = 2
    block[30] = 0x80
    block[32] = link_flag
    block[56:58] = struct.pack(">H", 12)
    block[70:72] = struct.pack(">H", 300)
    block[90:122] = b"JT605 ZOOM  SN 0001234567 REV B1"
    return bytes(block)


def packet(data):
    x = 0
    for byte in data:
        x ^= byte
    return bytes(data) + bytes([x])


def status_answer(block):
    # after the command block: acceptance, lead-in and the packet; after the ack: completion
    return chunk(bytes([ACCEPT, LEAD_IN]) + packet(block)) + chunk([DONE])


def packet_exchange_seeds():
    silent = chunk()
    seeds = {
        "command_ok": header("send_command", 3) + silent + chunk([ACCEPT]),
        "command_busy": header("send_command", 3) + silent + chunk([BUSY, BUSY, ACCEPT]),
        "command_not_ready": header("send_command", 3) + silent + chunk([NOT_READY]) + chunk([ACCEPT]),
        "command_refused": header("send_command", 3) + silent + chunk([REFUSE]),
        "command_silent": header("send_command", 3),
        "command_late": header("send_command", 3) + silent + chunk([ACCEPT], 61),
        "reply_packet": header("await_reply", 1) + chunk([PACKET_OK]),
        "completion_busy": header("await_completion") + chunk([BUSY, DONE]),
        "completion_error": header("await_completion", 1) + chunk([0x33]),
        "receive_one_packet": header("receive_data", 0x80, 255, 255) + chunk(bytes([LEAD_IN]) + packet(range(256))),
        "receive_two_packets": header("receive_data", 0x00, 299, 255)
        + chunk(packet(range(256))) + chunk(packet(bytes(256))),
        "receive_bad_checksum": header("receive_data", 0x00, 255, 255)
        + chunk(bytes(256) + b"\x01") + chunk(packet(bytes(256))),
        "receive_abandoned": header("receive_data", 0x00, 255, 255) + chunk([ABANDONED]),
        "receive_short": header("receive_data", 0x00, 100, 255) + chunk(bytes(40)) + chunk(packet(bytes(256))),
        "send_packet_ok": header("send_data_packet", 0, 255) + silent + chunk([PACKET_OK]),
        "send_packet_resend": header("send_data_packet", 0, 255) + silent + chunk([RESEND]) + chunk([PACKET_OK]),
        "control_byte": header("control_byte", PACKET_OK),
        "command_with_data": header("command_with_data", 0x80, 255, 255) + silent
        + chunk(bytes([ACCEPT, LEAD_IN]) + packet(range(256))) + chunk([DONE]),
        "query_status": header("query_status") + silent + status_answer(status_block()),
        "query_status_busy_lead_in": header("query_status") + silent
        + chunk(bytes([ACCEPT, BUSY, BUSY, LEAD_IN]) + packet(status_block())) + chunk([DONE]),
        "handshake": header("handshake") + silent + chunk(REPLY),
        "handshake_wrong": header("handshake") + silent + chunk(REPLY[:-1] + b"X"),
        "change_speed": header("change_speed", 3) + silent + chunk([ACCEPT]),
        "recovering_query": header("recovering_query", 2) + silent + status_answer(status_block())
        + chunk([ACCEPT]) + status_answer(status_block(link_flag=1)),
        "recovering_query_silent": header("recovering_query", 2) + silent,
        # already in update mode: handshake, D1 from the host, speed command
        "connect_update_mode": header("connect", 4) + chunk(REPLY) + silent + chunk([ACCEPT]),
        # ordinary mode: no handshake reply, two status reads, 0x8D, handshake, speed
        "connect_ordinary": header("connect", 4) + silent + status_answer(status_block())
        + status_answer(status_block()) + chunk([ACCEPT, DONE]) + chunk(REPLY) + silent + chunk([ACCEPT]),
        "connect_scan": header("connect", 5) + chunk(REPLY) + silent + chunk([ACCEPT]),
        "begin_download": header("begin_download") + silent + chunk([ACCEPT, BUSY, DONE]),
        "firmware_block": header("firmware_block", 0, 300) + silent + chunk([ACCEPT]) + chunk([PACKET_OK, DONE]),
        "checksum_and_end": header("checksum_and_end", 0, 0x3412) + silent + chunk([ACCEPT, DONE])
        + chunk([ACCEPT, DONE]),
        "disconnect": header("disconnect") + silent + chunk([ACCEPT, DONE]),
        "download_some_blocks": header("download", 0x80) + silent + chunk([ACCEPT, DONE])
        + (chunk([ACCEPT]) + chunk([PACKET_OK, DONE])) * 6,
        "download_stopped": header("download", 3) + silent + chunk([ACCEPT, DONE])
        + chunk([ACCEPT]) + chunk([PACKET_OK, DONE]) * 3,
    }
    return seeds


def status_decoder_seeds():
    return {
        "ordinary": b"\x00" + status_block(),
        "dst_zone": b"\x01" + status_block(version=(0x00, 0x63)),
        "packed_version": b"\x02" + status_block(version=(0x12, 0x3F)),
        "clock_max": b"\x03" + bytes(12) + b"\xff\xff\xff\xff" + bytes(240) + b"\xff\xff\xff\xff",
        "zeros": b"\x04" + bytes(256) + b"\x00\x00\x00\x01",
        "text_with_nul": b"\x00" + status_block()[:100] + b"\x00" + status_block()[101:],
    }


HEADER_TEXT = b"Norvo Lumiscape Prism JT605 Zoom camera. Firmware"


def firmware_file_seeds():
    head = bytearray(HEADER_TEXT + bytes(128 - len(HEADER_TEXT)))
    head[61:65] = b"0106"
    good = bytes(head)
    lower = bytearray(head)
    lower[61:65] = b"010f"
    return {
        # shaped: padded to the good size (offset 0), header given in the bytes
        "good_size": b"\x00\x00" + good,
        "good_size_header_forced": b"\x02\x00" + bytes(64),
        "lower_case_version": b"\x00\x00" + bytes(lower),
        "one_short": b"\x02\xff" + good,
        "one_long": b"\x02\x01" + good,
        "same_version_zero": b"\x02\x00" + bytes(128),
        "case_differs": b"\x00\x00" + HEADER_TEXT.lower() + bytes(79),
        # raw files
        "raw_empty": b"\x01\x00",
        "raw_short_header": b"\x01\x00" + HEADER_TEXT[:30],
        "raw_header_only": b"\x01\x00" + good,
        "raw_nul_in_header": b"\x01\x00" + HEADER_TEXT[:20] + b"\x00" + HEADER_TEXT[21:],
    }


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write("fuzz_packet_exchange", packet_exchange_seeds())
    write("fuzz_status_decoders", status_decoder_seeds())
    write("fuzz_firmware_file", firmware_file_seeds())
