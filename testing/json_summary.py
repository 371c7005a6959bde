#!/usr/bin/env python3
"""Parses d88info's JSON document with a real JSON parser and prints what a
test compares with the plain report and with quorlin, one fact per line:

    format N
    plan FIRST_R LAST_R OUTPUTS the plan the page draws with
    exit N                      quorlin's exit status
    nothing WHY|-               why quorlin would write nothing
    image INDEX protected|open MEDIA data N  each image's write protection,
                                media and count of outputs with data
    filler N                    quorlin's count of outputs only filler
    output NAME LENGTH FOUND complete|incomplete data|filler|none
    note TEXT                   every note, in the plain report's order
    incomplete N                quorlin's count of incomplete outputs
    legend MARK=SAMPLE,...      the marks of the legend, each with its sample
    record TRACK C/H/R/N FLAGS count N size D in-file F at OFFSET
                                each record the dump marked (single, deleted,
                                status S), under the track that lists it
    ids TRACK KIND C/H/R/N ...  the IDs each track note shows
    marks NAME MARK,...         each slot's mark, as the map draws it
    slots NAME KIND FIRST-LAST  the slots each note of an output is about
    plan-tracks T,T...          the tracks the plan reads
    track T start S records N shared T/I|- present R,R...
                                each track's walk, where the first of its
                                records a lower track lists is, the R 1-16 it holds

It fails when the slots of an output do not follow one another from 0 to
its length (each `to` its `from` plus its size), or hold other than its X.

    json_summary.py FILE
"""
import json
import sys


def Id(of):
    return f"{of['c']}/{of['h']}/{of['r']}/{of['n']}"


def main():
    with open(sys.argv[1], "rb") as source:
        raw = source.read()
    document = json.loads(raw.decode("utf-8"))  # valid UTF-8 or an error
    print("format", document["format"])
    plan = document["plan"]
    print("plan", plan["firstR"], plan["lastR"], plan["outputs"])
    quorlin = document["quorlin"]
    print("exit", quorlin["exitStatus"])
    print("nothing", quorlin["why"] if quorlin["writesNothing"] else "-")
    print("filler", quorlin["fillerOnly"])
    print("incomplete", quorlin["incomplete"])
    print("legend", ",".join(look["mark"] + "=" + look["sample"] for look in document["legend"]))
    for image in document["images"]:
        bytes.fromhex(image["name"]["hex"])
        print("image", image["index"], "protected" if image["writeProtect"]["protected"] else "open",
              image["media"]["name"] or "-", "data", image["outputsWithData"])
        for note in image["notes"]:
            print("note", note["text"])
    for output in document["outputs"]:
        at = 0
        for slot in output["slots"]:
            if slot["from"] != at or slot["to"] != slot["from"] + slot["size"]:
                raise SystemExit(f"{output['name']}: a slot from {slot['from']} to {slot['to']}")
            at = slot["to"]
        if at != output["length"]:
            raise SystemExit(f"{output['name']}: the slots cover {at} of {output['length']}")
        found = sum(slot["found"] for slot in output["slots"])
        if found != output["found"]:
            raise SystemExit(f"{output['name']}: the slots hold {found}, not {output['found']}")
        state = "complete" if output["complete"] else "incomplete"
        held = "data" if output["holdsData"] else "filler" if output["filler"] is not None else "none"
        print("output", output["name"], output["length"], output["found"], state, held)
        print("marks", output["name"], ",".join(slot["mark"] for slot in output["slots"]))
        for note in output["notes"]:
            print("note", note["text"])
            print("slots", output["name"], note["kind"], f"{note['firstSlot']}-{note['lastSlot']}")
    print("plan-tracks", ",".join(str(t) for t in document["planTracks"]))
    for track in document["tracks"]:
        shared = track["firstShared"]
        print("track", track["track"], "start", track["start"], "records", track["recordCount"],
              "shared", f"{shared['track']}/{shared['index']}" if shared else "-",
              "present", ",".join(str(r) for r in track["presentR"]))
        for record in track["records"]:
            flags = (["single"] if record["singleDensity"] else []) + \
                    (["deleted"] if record["deleted"] else []) + \
                    ([f"status {record['status']:#04x}"] if record["status"] else [])
            if flags or record["flagged"]:
                print("record", track["track"], Id(record), " ".join(flags),
                      f"count {record['sectorCount']} size {record['dataSize']} "
                      f"in-file {record['dataInFile']} at {record['offset']}")
        for note in track["notes"]:
            print("note", note["text"])
            print("ids", track["track"], note["kind"], " ".join(Id(i) for i in note["ids"]))
    for note in document["notes"]:
        print("note", note["text"])


if __name__ == "__main__":
    main()
