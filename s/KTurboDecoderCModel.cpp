// KTurboDecoderCModel: the adapter to the turbo-decoder model library. The model state is
// rebuilt on every change of the generics; each code block is copied once into plain arrays
// from the C allocator, which the library reads, and released before return.
#include "KTurboDecoderCModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "errorLine.h"

namespace brannoc {

namespace {

// Source name for the fixed line numbers of this adapter's error lines.
constexpr const char* kSource = "../s/KTurboDecoderCModel";
constexpr const char* kCouldNotCreate = "ERROR:KTurboDecoderCModel:Could not create decoder model";

// The soft values of one stream and the decided bits, in C-allocated arrays released on
// every path. A zero-length request still gets a one-byte block, so that an empty stream
// is not mistaken for a failed allocation.
struct ModelArrays {
  // Every pointer starts null, so the destructor frees only what was allocated. free(nullptr) does
  // nothing, which covers a partly failed allocate.
  std::int32_t* streams[3] = {nullptr, nullptr, nullptr};
  std::uint8_t* bits = nullptr;

  // All four arrays are requested before any check, so one failure still leaves the others to the
  // destructor.
  bool allocate(std::size_t N, std::size_t bitBytes) {
    for (std::int32_t*& stream : streams) {
      stream = static_cast<std::int32_t*>(std::malloc(N == 0 ? 1 : N * sizeof(std::int32_t)));
    }
    bits = static_cast<std::uint8_t*>(std::malloc(bitBytes == 0 ? 1 : bitBytes));
    return streams[0] != nullptr && streams[1] != nullptr && streams[2] != nullptr &&
           bits != nullptr;
  }
  // Runs on every return from decodeView, success or failure, so the arrays are released on every
  // path.
  ~ModelArrays() {
    for (std::int32_t* stream : streams) {
      std::free(stream);
    }
    std::free(bits);
  }
};

}  // namespace

namespace {

// Library defaults, with batches limited to kBatchBlocks blocks.
vexlon_ip_corvane_generics batchGenerics() {
  vexlon_ip_corvane_generics generics = vexlon_ip_corvane_get_default_generics();
  generics.max_code_blocks = KTurboDecoderCModel::kBatchBlocks;
  return generics;
}

}  // namespace

KTurboDecoderCModel::KTurboDecoderCModel() : itsGenerics(batchGenerics()) {
  itsModel = vexlon_ip_corvane_create_state(itsGenerics);
  // A failed creation leaves itsModel null. Decoding then reports that the decoder is not yet
  // created, and a setter can retry.
  if (itsModel == nullptr) {
    errorLineFile(kSource, 84, kCouldNotCreate);
  }
}

KTurboDecoderCModel::KTurboDecoderCModel(const vexlon_ip_corvane_generics& generics)
    : itsGenerics(generics) {
  itsModel = vexlon_ip_corvane_create_state(itsGenerics);
  if (itsModel == nullptr) {
    errorLineFile(kSource, 98, kCouldNotCreate);
  }
}

KTurboDecoderCModel::~KTurboDecoderCModel() { destroyModel(); }

// The model pointer is taken, and other is left null so its destructor does not destroy the state
// it no longer owns.
KTurboDecoderCModel::KTurboDecoderCModel(KTurboDecoderCModel&& other) noexcept
    : itsGenerics(other.itsGenerics), itsModel(std::exchange(other.itsModel, nullptr)) {}

KTurboDecoderCModel& KTurboDecoderCModel::operator=(KTurboDecoderCModel&& other) noexcept {
  // The self-check keeps self-assignment from destroying the model it would then take.
  if (this != &other) {
    destroyModel();
    itsGenerics = other.itsGenerics;
    itsModel = std::exchange(other.itsModel, nullptr);
  }
  return *this;
}

std::unique_ptr<KTurboDecoderCModel> KTurboDecoderCModel::create() {
  return std::make_unique<KTurboDecoderCModel>();
}

std::unique_ptr<KTurboDecoderCModel> KTurboDecoderCModel::create(
    const vexlon_ip_corvane_generics& generics) {
  return std::make_unique<KTurboDecoderCModel>(generics);
}

bool KTurboDecoderCModel::createModel(const vexlon_ip_corvane_generics& generics) {
  // Any existing state is destroyed before the new one is made, so at most one state is held.
  destroyModel();
  itsModel = vexlon_ip_corvane_create_state(generics);
  // The generics are recorded even on failure. Because setWord compares only while a model exists,
  // a later call with the same value then retries creation.
  itsGenerics = generics;
  if (itsModel == nullptr) {
    errorLineFile(kSource, 117, kCouldNotCreate);
    return false;
  }
  return true;
}

bool KTurboDecoderCModel::setWord(std::uint32_t vexlon_ip_corvane_generics::*word,
                                  std::uint32_t value) {
  // A value equal to the current one with a live model skips the rebuild. For example, setNumPU(4)
  // when processing_units is already 4 returns true at once.
  if (itsModel != nullptr && itsGenerics.*word == value) {
    return true;
  }
  // word is a pointer to a member of the generics, so the three setters share this code and each
  // rebuilds the whole state.
  itsGenerics.*word = value;
  return createModel(itsGenerics);
}

bool KTurboDecoderCModel::setNumPU(std::uint32_t numPU) {
  return setWord(&vexlon_ip_corvane_generics::processing_units, numPU);
}

bool KTurboDecoderCModel::setAlgorithmType(std::uint32_t type) {
  return setWord(&vexlon_ip_corvane_generics::algorithm, type);
}

bool KTurboDecoderCModel::setExtrinsicBits(std::uint32_t bits) {
  return setWord(&vexlon_ip_corvane_generics::extrinsic_bits, bits);
}

std::int32_t KTurboDecoderCModel::destroyModel() {
  if (itsModel == nullptr) {
    return 0;
  }
  // Returns the library's result of destroying, or 0 when there was no state.
  const std::int32_t result = vexlon_ip_corvane_destroy_state(itsModel);
  itsModel = nullptr;
  return result;
}

bool KTurboDecoderCModel::decode(const std::vector<std::int32_t>& sys,
                                 const std::vector<std::int32_t>& p1,
                                 const std::vector<std::int32_t>& p2,
                                 std::vector<std::uint8_t>& out, std::uint32_t iterations) {
  const auto size = [](const std::vector<std::int32_t>& v) {
    return static_cast<std::uint32_t>(v.size());
  };
  // Wraps the vectors into a view without copying. decodeView makes the copy for the library.
  return decodeView({{sys.data(), p1.data(), p2.data()}, {size(sys), size(p1), size(p2)}}, out,
                    iterations);
}

bool KTurboDecoderCModel::decodeView(const BlockView& block, std::vector<std::uint8_t>& out,
                                     std::uint32_t iterations) {
  if (itsModel == nullptr) {
    errorLineFile(kSource, 142, "ERROR:KTurboDecoderCModel:Decoder not yet created");
    return false;
  }
  const std::size_t N = block.sizes[0];
  // Unequal stream lengths are refused here. turboDecodeCodeBlock pads its parity streams before
  // reaching this point.
  if (block.sizes[1] != N || block.sizes[2] != N) {
    errorLineFile(kSource, 151, "ERROR:KTurboDecoderCModel:LLRs should all be the same size");
    return false;
  }
  // Streams shorter than the 4 tail positions give K = 0, which the model refuses, rather
  // than a wrapped-around block size.
  const std::uint32_t streamLength = static_cast<std::uint32_t>(N);
  // The four tail positions are taken off the stream length. For example, N = 44 gives K = 40.
  const std::uint32_t K = streamLength >= 4 ? streamLength - 4 : 0;
  ModelArrays arrays;
  // The bit array gets 4*K bytes, and the model is allowed to fill K of them.
  if (!arrays.allocate(N, 4 * static_cast<std::size_t>(K))) {
    errorLineBare("Error: Unable to allocate enough space for turbo decoder arrays");
    return false;
  }
  for (int s = 0; s < 3; ++s) {
    // The copy is skipped for empty streams, so no memcpy is made from a possibly null data
    // pointer.
    if (N != 0) {
      std::memcpy(arrays.streams[s], block.streams[s], N * sizeof(std::int32_t));
    }
  }
  vexlon_ip_corvane_inputs inputs{};
  inputs.block_size = K;
  inputs.iterations = iterations;
  inputs.num_code_blocks = 1;
  inputs.reserved_3 = 0;
  inputs.systematic = arrays.streams[0];
  inputs.systematic_size = streamLength;
  inputs.parity_1 = arrays.streams[1];
  inputs.parity_1_size = streamLength;
  inputs.parity_2 = arrays.streams[2];
  inputs.parity_2_size = streamLength;
  vexlon_ip_corvane_outputs outputs{};
  outputs.bits = arrays.bits;
  outputs.bits_capacity = K;
  // The model reads the copied arrays and writes up to bits_capacity decided bits into
  // arrays.bits.
  const std::int32_t code = vexlon_ip_corvane_bitacc_simulate(itsModel, inputs, &outputs);
  if (code != 0) {
    errorLineFile(kSource, 203, "ERROR:KTurboDecoderCModel:Model returned error code ", code);
    return false;
  }
  // A library storing more than the capacity it was given is not believed beyond it.
  const std::uint32_t stored = outputs.bits_stored <= K ? outputs.bits_stored : K;
  // Only the stored bits are copied out, since the arrays are freed when decodeView returns.
  out.assign(arrays.bits, arrays.bits + stored);
  return true;
}

bool KTurboDecoderCModel::decodeBlocks(
    const std::vector<std::vector<std::vector<std::int32_t>>>& blocks,
    std::vector<std::vector<std::uint8_t>>& out, std::uint32_t iterations) {
  // A block without three streams goes to decode, one block at a time, to say so.
  const bool threeStreams = std::all_of(blocks.begin(), blocks.end(),
                                        [](const auto& streams) { return streams.size() == 3; });
  // If any block lacks three streams, every block goes one at a time. A missing stream is replaced
  // by an empty vector so decode can report the mismatch.
  if (!threeStreams) {
    out.resize(blocks.size());
    bool ok = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const std::vector<std::int32_t> none;
      const auto stream = [&](std::size_t s) -> const std::vector<std::int32_t>& {
        return s < blocks[i].size() ? blocks[i][s] : none;
      };
      ok = decode(stream(0), stream(1), stream(2), out[i], iterations) && ok;
    }
    return ok;
  }
  // itsViews is a member reused from call to call. Its views point into blocks, which must stay
  // alive during the nested call.
  itsViews.clear();
  for (const std::vector<std::vector<std::int32_t>>& streams : blocks) {
    const auto size = [&](std::size_t s) { return static_cast<std::uint32_t>(streams[s].size()); };
    itsViews.push_back(
        {{streams[0].data(), streams[1].data(), streams[2].data()}, {size(0), size(1), size(2)}});
  }
  return decodeBlocks(itsViews, out, iterations);
}

namespace {

// A batch's record of one block, from a 32-bit or an 8-bit view.
vexlon_ip_corvane_inputs recordOf(const KTurboDecoderCModel::BlockView& block) {
  // Only the stream pointers and sizes are set here. decodeInBatches fills block_size, iterations
  // and num_code_blocks.
  vexlon_ip_corvane_inputs in{};
  in.systematic = block.streams[0];
  in.systematic_size = block.sizes[0];
  in.parity_1 = block.streams[1];
  in.parity_1_size = block.sizes[1];
  in.parity_2 = block.streams[2];
  in.parity_2_size = block.sizes[2];
  return in;
}

vexlon_ip_corvane_inputs8 recordOf(const KTurboDecoderCModel::NarrowBlockView& block) {
  vexlon_ip_corvane_inputs8 in{};
  in.systematic = block.streams[0];
  // An 8-bit view has one length shared by all three streams.
  in.systematic_size = block.length;
  in.parity_1 = block.streams[1];
  in.parity_1_size = block.length;
  in.parity_2 = block.streams[2];
  in.parity_2_size = block.length;
  return in;
}

// The overloads choose the library's 32-bit or 8-bit batch call from the record type, so
// decodeInBatches is written once for both views.
std::int32_t simulateBatch(vexlon_ip_corvane_state* model, const vexlon_ip_corvane_inputs* inputs,
                           std::uint32_t count, vexlon_ip_corvane_outputs* outputs) {
  return vexlon_ip_corvane_bitacc_simulate_batch(model, inputs, count, outputs);
}

std::int32_t simulateBatch(vexlon_ip_corvane_state* model, const vexlon_ip_corvane_inputs8* inputs,
                           std::uint32_t count, vexlon_ip_corvane_outputs* outputs) {
  return vexlon_ip_corvane_bitacc_simulate_batch8(model, inputs, count, outputs);
}

}  // namespace

bool KTurboDecoderCModel::decodeBlocks(std::span<const BlockView> blocks,
                                       std::vector<std::vector<std::uint8_t>>& out,
                                       std::uint32_t iterations) {
  return decodeInBatches(blocks, out, iterations);
}

bool KTurboDecoderCModel::decodeBlocks(std::span<const NarrowBlockView> blocks,
                                       std::vector<std::vector<std::uint8_t>>& out,
                                       std::uint32_t iterations) {
  return decodeInBatches(blocks, out, iterations);
}

bool KTurboDecoderCModel::decodeAlone(const BlockView& block, std::vector<std::uint8_t>& out,
                                      std::uint32_t iterations) {
  return decodeView(block, out, iterations);
}

bool KTurboDecoderCModel::decodeAlone(const NarrowBlockView& block, std::vector<std::uint8_t>& out,
                                      std::uint32_t iterations) {
  // The 8-bit streams are widened into the reused itsWide buffers, because decodeView reads 32-bit
  // values.
  BlockView view{};
  for (std::size_t s = 0; s < 3; ++s) {
    itsWide[s].assign(block.streams[s], block.streams[s] + block.length);
    view.streams[s] = itsWide[s].data();
    view.sizes[s] = block.length;
  }
  return decodeView(view, out, iterations);
}

template <class View>
bool KTurboDecoderCModel::decodeInBatches(std::span<const View> blocks,
                                          std::vector<std::vector<std::uint8_t>>& out,
                                          std::uint32_t iterations) {
  out.resize(blocks.size());
  const auto alone = [&](std::size_t first, std::size_t last) {
    bool ok = true;
    for (std::size_t i = first; i < last; ++i) {
      ok = decodeAlone(blocks[i], out[i], iterations) && ok;
    }
    return ok;
  };
  // The batch size comes from max_code_blocks, never below 1.
  const std::size_t batch = std::max<std::uint32_t>(itsGenerics.max_code_blocks, 1);
  // Without a model, or with batches of one, every block goes through decodeAlone. That path
  // reports a missing model block by block.
  if (itsModel == nullptr || batch == 1) {
    return alone(0, blocks.size());
  }
  bool ok = true;
  std::vector<decltype(recordOf(blocks[0]))> inputs;
  std::vector<vexlon_ip_corvane_outputs> outputs;
  // Blocks go in consecutive batches. For example, with a batch of 4 and 10 blocks, the batches
  // are [0,4), [4,8) and [8,10).
  for (std::size_t first = 0; first < blocks.size(); first += batch) {
    const std::size_t last = std::min(first + batch, blocks.size());
    inputs.clear();
    outputs.assign(last - first, vexlon_ip_corvane_outputs{});
    std::size_t bits = 0;
    for (std::size_t i = first; i < last; ++i) {
      inputs.push_back(recordOf(blocks[i]));
      bits += inputs.back().systematic_size;
    }
    // One shared bit buffer per batch, sized by the sum of the systematic lengths N.
    itsBits.resize(bits);
    std::size_t offset = 0;
    for (std::size_t i = first; i < last; ++i) {
      // The model checks every length; a block it refuses sends the whole batch below.
      auto& in = inputs[i - first];
      const std::uint32_t N = in.systematic_size;
      in.block_size = N >= 4 ? N - 4 : 0;
      in.iterations = iterations;
      in.num_code_blocks = 1;
      // Each block gets a slot of N bits but a capacity of N − 4. For example, blocks of N = 44
      // and 52 get offsets 0 and 44 and capacities 40 and 48.
      outputs[i - first].bits = itsBits.data() + offset;
      outputs[i - first].bits_capacity = in.block_size;
      offset += N;
    }
    const std::int32_t code = simulateBatch(
        itsModel, inputs.data(), static_cast<std::uint32_t>(inputs.size()), outputs.data());
    // If the library refuses the batch, its blocks are decoded one by one, and later batches still
    // run.
    if (code != 0) {
      ok = alone(first, last) && ok;  // each block then says what is wrong with it
      continue;
    }
    for (std::size_t i = first; i < last; ++i) {
      const vexlon_ip_corvane_outputs& o = outputs[i - first];
      // The stored count is clamped to the capacity, so a larger count from the library is not
      // believed.
      out[i].assign(o.bits, o.bits + std::min(o.bits_stored, o.bits_capacity));
    }
  }
  return ok;
}

}  // namespace brannoc
