"""The package's boundary: what it refuses and how, quantisation by the transmitter's rule,
control fields as the transmitter derives them, summarising reprs, the version."""

import re
import subprocess
from dataclasses import replace
from importlib import metadata
from pathlib import Path

import numpy as np
import pytest

import brannoc
from brannoc import CchControl, SchControl, tx

SENT = tx.pusch(num_prb=6, qm=2, transport_block=1000, esn0_db=4.0, seed=1)
PUCCH = tx.pucch(cqi=4, ack=1)
SOFT = "must be a numpy integer array of shape .* brannoc.quantize"


def not_soft(what):
    return f"must be a numpy integer array of shape .* not {what}.*brannoc.quantize"


def decode(llr=SENT.llr, control=SENT.control, **kwargs):
    return brannoc.Decoder().decode_sch(llr, control, **kwargs)


def setattr_(record, name, value):
    setattr(record, name, value)


@pytest.mark.parametrize("call, error, message", [
    # Soft values: only integer arrays, one-dimensional, within int32.
    (lambda: decode(SENT.llr / 32.0), TypeError, not_soft("float64 values")),
    (lambda: decode(np.full(SENT.llr.size, 0.3)), TypeError, SOFT),
    (lambda: decode(SENT.llr.astype(np.float32)), TypeError, SOFT),
    (lambda: decode(SENT.llr.reshape(2, -1)), TypeError,
     not_soft(r"int32 values of shape \(2, \d+\)")),
    (lambda: decode(SENT.llr.tolist()), TypeError, not_soft("list")),
    (lambda: decode(SENT.llr > 0), TypeError, not_soft("bool values")),
    (lambda: decode(SENT.llr.astype(np.int64) + 2**31), TypeError, "beyond int32"),
    (lambda: brannoc.Decoder().decode_cch(PUCCH.llr * 0.5, PUCCH.control), TypeError, SOFT),
    (lambda: decode(control=replace(SENT.control, SCH_ND=0), harq=np.zeros((2, 5), np.int32)),
     TypeError, r"harq must be .* shape \(3, n\)"),
    (lambda: decode(harq=np.zeros((3, 5), np.int32)), ValueError, "SCH_ND 1"),
    # Control records: every field within its range, on construction and on assignment.
    (lambda: replace(SENT.control, SCH_TBSIZE=-1), ValueError,
     r"SchControl\.SCH_TBSIZE = -1 is outside 0\.\.262143"),
    (lambda: replace(SENT.control, SCH_TD_ITER=16), ValueError, r"SCH_TD_ITER = 16 .* 0\.\.15"),
    (lambda: SchControl(SCH_CH_INT_ROWS=0), ValueError, r"SCH_CH_INT_ROWS = 0 .* 1\.\.2047"),
    (lambda: setattr_(replace(SENT.control), "SCH_ND", 2), ValueError, r"SCH_ND = 2 .* 0\.\.1"),
    (lambda: replace(SENT.control, SCH_TAG=2**32), ValueError, r"0\.\.4294967295"),
    (lambda: replace(SENT.control, SCH_TBSIZE=2.5), ValueError, r"2\.5 is not an integer"),
    (lambda: replace(SENT.control, SCH_RV="1"), TypeError, "'1' is not an integer in 0..3"),
    (lambda: CchControl(CCH_UCI_OP_SIZE=14), ValueError, r"CCH_UCI_OP_SIZE = 14 .* 0\.\.13"),
    (lambda: setattr_(SchControl(), "SCH_TBSZE", 1), AttributeError, "SCH_TBSZE"),
    # Anything but the call's own record.
    (lambda: decode(control={"SCH_TBSIZE": 1000}), TypeError,
     r"control must be a brannoc\.SchControl .*for_pusch.*not dict"),
    (lambda: decode(control=PUCCH.control), TypeError, "SchControl .* not CchControl"),
    (lambda: brannoc.Decoder().decode_cch(PUCCH.llr, SENT.control), TypeError,
     r"brannoc\.CchControl .* not SchControl"),
    (lambda: brannoc.Decoder().retransmit(SENT.llr, tuple(range(23)), SENT.llr), TypeError,
     "not tuple"),
    (lambda: brannoc.Decoder(num_pu=-1), ValueError, r"Decoder\.num_pu = -1 is outside"),
    # Quantisation and control fields from parameters.
    (lambda: brannoc.quantize(np.ones(3, complex)), TypeError, "real LLRs, not complex128"),
    (lambda: brannoc.quantize([0.5, np.nan]), ValueError, r"llr\[1\] is NaN"),
    (lambda: brannoc.quantize([0.5], scale=0), ValueError, "scale = 0 is not a positive"),
    (lambda: SchControl.for_pusch(prb=0, mcs=3), ValueError, r"prb = 0 is outside 1\.\.110"),
    (lambda: SchControl.for_pusch(prb=6), ValueError, "needs mcs, or tbs with modulation"),
    (lambda: SchControl.for_pusch(prb=6, mcs=3, tbs=100), ValueError, "not both"),
    (lambda: SchControl.for_pusch(prb=6, mcs=29), ValueError, r"mcs = 29 is outside 0\.\.28"),
    (lambda: SchControl.for_pusch(prb=6, tbs=100, modulation="8psk"), ValueError, "'8psk'"),
    (lambda: SchControl.for_pusch(prb=6, mcs=3, cp="long"), ValueError, "'long'"),
    (lambda: SchControl.for_pusch(prb=6, tbs=0, modulation="qpsk"), ValueError,
     "without a transport block must carry a CQI report"),
])
def test_bad_input_is_refused_with_its_reason(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_integer_arrays_of_any_width_decode_alike():
    reference = decode().transport_block
    for llr in (SENT.llr.astype(np.int64), SENT.llr.astype(np.int16), SENT.llr[::-1][::-1]):
        assert np.array_equal(decode(llr).transport_block, reference)


@pytest.mark.parametrize("llr, scale, raw", [
    ([0.0, 1 / 64, -1 / 64, 3 / 64, 0.1, -0.1], 1.0, [0, 1, -1, 2, 3, -3]),  # halves away from 0
    ([3.96875, 4.0, 1e9, np.inf, -4.0, -4.1, -np.inf], 1.0, [127, 127, 127, 127, -128, -128, -128]),
    ([0.1, -0.25, 1], 2.5, [8, -20, 80]),
    (np.array([[1, -2], [3, 0]], np.int8), 0.5, [[16, -32], [48, 0]]),
])
def test_quantize_rounds_and_saturates_as_the_transmitter(llr, scale, raw):
    result = brannoc.quantize(llr, scale)
    assert result.dtype == np.int32 and result.tolist() == raw


def test_quantized_llrs_decode():
    llr = np.where(SENT.llr > 0, 1.5, -1.5)  # hard decisions as natural-log LLRs
    result = decode(brannoc.quantize(llr))
    assert result.tb_crc_error == 0 and np.array_equal(result.transport_block, SENT.transport_block)


@pytest.mark.parametrize("kwargs, tx_kwargs", [
    (dict(tbs=1000, modulation="qpsk"), dict(num_prb=6, qm=2, transport_block=1000)),
    (dict(tbs=4000, modulation="16qam", rv=2, cp="extended", cqi=11, ack=2, ri=1),
     dict(num_prb=25, qm=4, transport_block=4000, rv=2, extended_cp=True, cqi=11, ack=2, ri=1)),
    (dict(tbs=0, modulation=2, cqi=30, ack=2), dict(num_prb=2, qm=2, cqi=30, ack=2)),
    (dict(tbs=9000, modulation="64qam", cqi=40, beta_indices=(10, 9, 8)),
     dict(num_prb=25, qm=6, transport_block=9000, cqi=40, beta_indices=(10, 9, 8))),
])
def test_for_pusch_gives_the_transmitters_fields(kwargs, tx_kwargs):
    prb = tx_kwargs["num_prb"]
    assert SchControl.for_pusch(prb=prb, **kwargs) == tx.pusch(**tx_kwargs).control


def test_for_pusch_takes_modulation_and_size_from_the_mcs():
    control = SchControl.for_pusch(prb=6, mcs=11)  # I_TBS 10, 16QAM: 1032 bits on 6 PRBs
    assert (control.SCH_TBSIZE, control.SCH_QAM) == (1032, 1)


def test_reprs_summarise():
    sent = tx.pusch(num_prb=100, qm=6, transport_block=75376, esn0_db=20.0)
    text = repr(brannoc.Decoder().decode_sch(sent.llr, sent.control))
    assert len(text) < 400 and "transport_block=75376 bits [" in text and "harq=(3, " in text
    text = repr(brannoc.Decoder().decode_cch(PUCCH.llr, PUCCH.control))
    assert re.fullmatch(r"CchResult\(cqi=4 bits \[[01 ]{7}\], ack=\[[01]\], tag=0\)", text)


def test_version_is_the_projects():
    source = (Path(__file__).parents[2] / "CMakeLists.txt").read_text()
    assert brannoc.__version__ == re.search(r"project\(brannoc VERSION ([0-9.]+)", source)[1]
    site = str(Path(brannoc.__file__).parents[1])  # an installation's metadata lies beside it
    for dist in metadata.distributions(path=[site]):
        assert dist.metadata["Name"] != "brannoc" or dist.version == brannoc.__version__
    if brannoc.tool_path():
        out = subprocess.run([brannoc.tool_path(), "--version"], capture_output=True, text=True)
        assert out.stdout.split() == ["brannoc", brannoc.__version__]


@pytest.mark.parametrize(
    "kwargs, message",
    [
        (dict(channel_model="epa"), "channel_model: 'epa' is not one of awgn, epa5"),
        (dict(channel_model="eva5", rx_antennas=3, esn0_db=0), "rx_antennas: 3 is not one of 1, 2, 4"),
        (dict(channel_model="eva5", csi="true", esn0_db=0), "csi: 'true' is not one of"),
        (dict(channel_model="eva5", bandwidth=2, esn0_db=0), "bandwidth: 2 is not one of 1.4"),
        (dict(channel_model="eva5"), "esn0_db: None is not an SNR in dB"),
        (dict(channel_model="eva5", esn0_db=0, time_ms=-1), "time_ms: -1 is not a time"),
        (dict(channel_model="eva5", esn0_db=0, bandwidth=1.4, num_prb=8),
         "the carrier of 6 resource blocks does not hold 8 PRBs"),
    ],
)
def test_fading_arguments_are_refused_by_name(kwargs, message):
    args = dict(num_prb=6, qm=2, transport_block=600)
    args.update(kwargs)
    with pytest.raises(ValueError, match=re.escape(message)):
        tx.pusch(**args)
