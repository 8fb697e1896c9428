// Draws the charts of a page with Chart.js; each canvas carries its data in data-chart.
(function () {
  if (typeof Chart === 'undefined') return;
  var colors = ['#1f77b4', '#ff7f0e', '#2ca02c', '#d62728'];
  document.querySelectorAll('canvas[data-chart]').forEach(function (canvas) {
    var spec;
    try { spec = JSON.parse(canvas.getAttribute('data-chart')); } catch (e) { return; }
    var line = spec.type === 'line';
    new Chart(canvas, {
      type: spec.type,
      data: {
        labels: spec.labels,
        datasets: spec.sets.map(function (s, i) {
          return { label: s.label, data: s.data, borderColor: colors[i % colors.length],
                   backgroundColor: colors[i % colors.length] + (line ? '' : 'cc'), pointRadius: line ? 2 : 0, tension: 0 };
        })
      },
      options: {
        indexAxis: spec.horizontal ? 'y' : 'x',
        maintainAspectRatio: false,
        animation: false,
        plugins: { legend: { display: spec.sets.length > 1, position: 'bottom' } },
        scales: spec.horizontal ? { x: { beginAtZero: true } } : { y: { beginAtZero: true } }
      }
    });
  });
})();
