#!/usr/bin/env python3
"""Checks a report sorn-host wrote against its schema and its own counts.

  check-report.py json SCHEMA REPORT   every line a record valid against SCHEMA,
                                       the summary last and once, its counts
                                       those of the records (all are there
                                       unless --quiet)
  check-report.py sarif SCHEMA REPORT  the document valid against SCHEMA; each
                                       result's ruleIndex names its ruleId, and
                                       a run holds a result per fault and per
                                       failed translation its invocation counts
  check-report.py junit REPORT         well-formed XML whose suite counts are
                                       those of its test cases

Exits 0 when the report holds, 1 with what does not on standard error.
"""
import json
import sys
import xml.etree.ElementTree as ElementTree

import jsonschema


def validator(schema_file):
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(schema)


def check_json(schema_file, report):
    check = validator(schema_file)
    with open(report, "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"":
        return ["the report does not end its last line"]
    records = [json.loads(line.decode("utf-8")) for line in lines[:-1]]
    errors = []
    for number, record in enumerate(records, 1):
        errors += [f"line {number}: {e.message}" for e in check.iter_errors(record)]
    kinds = [record.get("record") for record in records]
    if kinds.count("summary") != 1 or kinds[-1] != "summary":
        errors.append("the summary is not there once, last")
    if errors:
        return errors  # the counts below assume valid records
    summary = records[-1]
    assets = [r for r in records if r["record"] == "asset"]
    outcomes = {o: sum(1 for r in assets if r["outcome"] == o) for o in ("translated", "failed", "skipped")}
    counted = {"problems": kinds.count("problem"), "failed": outcomes["failed"]}
    if outcomes["translated"] or outcomes["skipped"]:  # every record is there (no --quiet)
        counted.update(outcomes, assets=outcomes["translated"] + outcomes["failed"])
    for field, count in counted.items():
        if summary[field] != count:
            errors.append(f"the summary counts {summary[field]} {field}, the records {count}")
    files = [(r["record"], r["file"], r.get("file_hex"), r.get("line"), r.get("message")) for r in records[:-1]]
    if len(set(files)) != len(files):
        errors.append("two records name the same file alike")
    return errors


def check_sarif(schema_file, report):
    with open(report, encoding="utf-8") as f:
        document = json.load(f)
    errors = [e.message for e in validator(schema_file).iter_errors(document)]
    for run in document.get("runs", []):
        rules = run["tool"]["driver"].get("rules", [])
        for result in run.get("results", []):
            index = result.get("ruleIndex")
            if index is not None and (index >= len(rules) or rules[index]["id"] != result["ruleId"]):
                errors.append(f"result of {result['ruleId']} names rule {index}")
        faults = sum(1 for result in run.get("results", []) if result["ruleId"] == "description-fault")
        counted = {"problems": faults, "failed": len(run.get("results", [])) - faults}
        for invocation in run.get("invocations", []):
            for field, count in counted.items():
                if invocation["properties"][field] != count:
                    errors.append(f"the invocation counts {invocation['properties'][field]} {field}, the results {count}")
    return errors


def check_junit(report):
    root = ElementTree.parse(report).getroot()
    errors = [] if root.tag == "testsuites" else [f"the root is {root.tag}"]
    for suite in [root] + root.findall("testsuite"):
        cases = suite.iter("testcase")
        counts = {"tests": 0, "failures": 0, "skipped": 0}
        for case in cases:
            counts["tests"] += 1
            counts["failures"] += len(case.findall("failure"))
            counts["skipped"] += len(case.findall("skipped"))
            if not case.get("name") or not case.get("classname"):
                errors.append("a test case without its name or class")
        for field, count in counts.items():
            if int(suite.get(field, -1)) != count:
                errors.append(f"{suite.tag} says {field}={suite.get(field)}, its cases {count}")
    return errors


def main(argv):
    if len(argv) == 4 and argv[1] == "json":
        errors = check_json(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "sarif":
        errors = check_sarif(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "junit":
        errors = check_junit(argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for error in errors[:20]:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
