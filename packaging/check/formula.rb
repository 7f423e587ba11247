# Runs a Homebrew formula's install and test blocks the way `brew install` and `brew test` do,
# without Homebrew, on the source archive the formula names:
#   ruby formula.rb <formula.rb> <source archive> <work folder>
# It first checks the description as `brew audit` does and that the archive's name and SHA-256
# are the formula's. Then it extracts the archive, enters its top folder and runs `install` with
# the CMake flags std_cmake_args passes, into <work folder>/prefix; then `test` in an empty
# folder. Any failed command or assertion ends it with status 1.
require "digest"
require "fileutils"
require "pathname"
require "tmpdir"

def fail!(text)
  warn "formula.rb: #{text}"
  exit 1
end

# `pkgshare.install "a" => "b"`, as Homebrew's Pathname has it.
class Pathname
  def install(*sources)
    mkpath
    sources.each do |source|
      pairs = source.is_a?(Hash) ? source : { source => File.basename(source) }
      pairs.each { |from, to| FileUtils.cp(from, join(to)) }
    end
  end
end

# The part of Homebrew's Formula that this project's formula uses.
class Formula
  include FileUtils

  class << self
    attr_reader :fields, :test_block

    def inherited(subclass)
      super
      $formula_class = subclass
    end

    %i[desc homepage url sha256 license].each do |field|
      define_method(field) { |value| (@fields ||= {})[field] = value }
    end

    def depends_on(dependency)
      (@depends ||= []) << dependency
    end

    def test(&block)
      @test_block = block
    end
  end

  attr_reader :prefix, :testpath

  def initialize(prefix)
    @prefix = Pathname(prefix)
  end

  def bin = prefix/"bin"
  def pkgshare = prefix/"share/kestrune"

  # What `brew` passes to CMake (Homebrew's std_cmake_args, less the macOS-only flags).
  def std_cmake_args
    %W[-DCMAKE_INSTALL_PREFIX=#{prefix} -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_FIND_FRAMEWORK=LAST -DCMAKE_VERBOSE_MAKEFILE=ON -Wno-dev -DBUILD_TESTING=OFF]
  end

  def system(*args)
    puts "==> #{args.join(" ")}"
    Kernel.system(*args) || fail!("#{args.first} failed")
  end

  def shell_output(command, status = 0)
    output = `#{command}`
    fail!("#{command} gave status #{$?.exitstatus}, not #{status}") if $?.exitstatus != status
    output
  end

  def assert_equal(expected, actual)
    fail!("expected #{expected.inspect}, got #{actual.inspect}") unless expected == actual
  end

  def assert_match(pattern, text)
    fail!("expected #{pattern.inspect} in #{text.inspect}") unless text.match?(pattern)
  end

  def run_test
    Dir.mktmpdir do |folder|
      @testpath = Pathname(folder)
      Dir.chdir(folder) { instance_eval(&self.class.test_block) }
    end
  end
end

formula_file, archive, work = ARGV
fail!("usage: ruby formula.rb <formula.rb> <source archive> <work folder>") unless work
load File.expand_path(formula_file)
formula = $formula_class
fields = formula.fields
name = formula.name.downcase

# brew audit's rules for a description.
desc = fields[:desc].to_s
fail!("desc is empty") if desc.empty?
fail!("desc is longer than 80 characters") if desc.length > 80
fail!("desc begins with an article") if desc.match?(/\A(a|an|the)\s/i)
fail!("desc ends with a full stop") if desc.end_with?(".")
fail!("desc begins with the formula's name") if desc.downcase.start_with?(name)
fail!("desc doesn't begin with a capital letter") unless desc.match?(/\A[A-Z0-9]/)

fail!("url names #{File.basename(fields[:url])}, not #{File.basename(archive)}") \
  unless File.basename(fields[:url]) == File.basename(archive)
actual = Digest::SHA256.file(archive).hexdigest
fail!("sha256 is #{fields[:sha256]}, the archive's is #{actual}") unless fields[:sha256] == actual

work = File.expand_path(work)
source = File.join(work, "source")
FileUtils.mkdir_p(source)
Kernel.system("tar", "-xzf", archive, "-C", source) || fail!("tar -xzf #{archive} failed")
top = Dir.children(source)
fail!("#{archive} holds #{top.size} top folders, not one") unless top.size == 1

instance = formula.new(File.join(work, "prefix"))
Dir.chdir(File.join(source, top.first)) { instance.install }
puts "==> test"
instance.run_test
puts "#{name}: the formula installs and its test passes"
